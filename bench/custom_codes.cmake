# The custom code dialog at the largest table the file can hold: opening, the
# duplicate check of Add, a search that finds nothing and OK, beside filling a
# plain list with the same strings and the store's own save.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
add_executable(custom_code_dialog_bench ${CMAKE_CURRENT_LIST_DIR}/custom_code_dialog_bench.cpp)
target_link_libraries(custom_code_dialog_bench PRIVATE ui platform_fake Qt6::Widgets Qt6::Test)
