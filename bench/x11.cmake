# The X11 platform: typing throughput beside xdotool, the cost of polling the
# key state, and keying at any speed and Wait, each on a private Xvfb desktop
# of the end-to-end harness.
find_package(X11 REQUIRED COMPONENTS Xtst)
foreach(name x11_typing_bench x11_sampler_bench x11_keying_bench)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE platform_x11 platform_posix platform_fake engine e2e_harness X11::X11)
endforeach()

# Many distinct kana beside xdotool, into the xterm and into a target slow to read.
add_executable(x11_kana_bench ${CMAKE_CURRENT_LIST_DIR}/x11_kana_bench.cpp)
target_link_libraries(x11_kana_bench PRIVATE platform_x11 platform_posix engine e2e_harness)
target_include_directories(x11_kana_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform)
add_dependencies(x11_kana_bench slow_key_target)
target_compile_definitions(x11_kana_bench PRIVATE BRELLIX_SLOW_KEY_TARGET="$<TARGET_FILE:slow_key_target>")

# The sidetone's latency through the keying loop, from an XTest press on a private
# Xvfb to the tone at a private sound server's monitor, beside the player alone.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_PULSE_SIMPLE REQUIRED IMPORTED_TARGET libpulse-simple)
add_executable(sidetone_latency_bench ${CMAKE_CURRENT_LIST_DIR}/sidetone_latency_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/sound_server.cpp)
target_include_directories(sidetone_latency_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(sidetone_latency_bench PRIVATE platform_x11 platform_posix platform_pulse platform_fake engine
  e2e_harness X11::X11 X11::Xtst PkgConfig::BENCH_PULSE_SIMPLE)
