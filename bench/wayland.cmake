# The Wayland platform: typing throughput through the virtual keyboard beside
# wtype, under a private headless sway; and the cost of one evdev key-state
# sample over idle recorded-stream devices, beside a bare read of one.
if(BRELLIX_GUI AND TARGET platform_wayland AND TARGET platform_evdev AND TARGET wayland_test_desktop)
  add_executable(wayland_bench ${CMAKE_CURRENT_LIST_DIR}/wayland_bench.cpp)
  set_target_properties(wayland_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(wayland_bench PRIVATE platform_wayland platform_evdev engine wayland_test_desktop)
endif()
