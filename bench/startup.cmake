# Start-up cost of the program: time from start to the window shown, and peak
# memory, beside a minimal Qt Widgets program that shows one empty window.
# The private X server and the children come from the end-to-end harness.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

add_executable(startup_floor startup_floor.cpp)
target_link_libraries(startup_floor PRIVATE Qt6::Widgets)

add_executable(startup_bench startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE e2e_harness PkgConfig::XCB)
target_compile_definitions(startup_bench PRIVATE
  BRELLIX_PROGRAM="$<TARGET_FILE:brellix>"
  BRELLIX_FLOOR_PROGRAM="$<TARGET_FILE:startup_floor>")
add_dependencies(startup_bench brellix startup_floor)
