# Loading the data files of every size: time and memory, beside reading the whole file.
add_executable(store_load_bench ${CMAKE_CURRENT_LIST_DIR}/store_load_bench.cpp)
target_link_libraries(store_load_bench PRIVATE store platform_posix)
# The store tests' real folder of one's own.
target_include_directories(store_load_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
