# The X11 platform: typing throughput beside xdotool, and the cost of polling the
# key state, each on a private Xvfb desktop of the end-to-end harness.
find_package(X11 REQUIRED)
foreach(name x11_typing_bench x11_sampler_bench)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE platform_x11 platform_posix platform_fake engine e2e_harness X11::X11)
endforeach()
