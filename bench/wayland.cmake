# The Wayland platform: typing throughput through the virtual keyboard beside
# wtype, under a private headless sway; and the cost of one evdev key-state
# sample over idle recorded-stream devices, beside a bare read of one.
add_executable(wayland_bench ${CMAKE_CURRENT_LIST_DIR}/wayland_bench.cpp)
target_link_libraries(wayland_bench PRIVATE platform_wayland platform_evdev engine wayland_test_desktop)
