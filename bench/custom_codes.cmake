# The custom code dialog at the largest table the file can hold: opening, the
# duplicate check of Add, a search that finds nothing and OK, beside filling a
# plain list with the same strings and the store's own save.
if(BRELLIX_GUI AND TARGET ui AND TARGET platform_fake)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  add_executable(custom_code_dialog_bench ${CMAKE_CURRENT_LIST_DIR}/custom_code_dialog_bench.cpp)
  set_target_properties(custom_code_dialog_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(custom_code_dialog_bench PRIVATE ui platform_fake Qt6::Widgets Qt6::Test)
endif()
