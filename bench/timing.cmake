# The keying loop's timing: fixed times beside adaptive timing on seeded
# synthetic keyers, replayed on the fake clock.
add_executable(adaptive_timing_bench ${CMAKE_CURRENT_LIST_DIR}/adaptive_timing_bench.cpp)
target_link_libraries(adaptive_timing_bench PRIVATE engine platform_fake)
# The tests' fake window and their codes written with "." for the ton.
target_include_directories(adaptive_timing_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)

# The paddle's element timing on the real clock and pause, against the ideal
# lengths and the same schedule slept directly.
add_executable(paddle_timing_bench ${CMAKE_CURRENT_LIST_DIR}/paddle_timing_bench.cpp)
target_link_libraries(paddle_timing_bench PRIVATE engine platform_fake platform_posix)
target_include_directories(paddle_timing_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
