# Windows under wine: key release to text in Wine's notepad through brellix.exe
# beside a key typed straight into it, and how short a tap polling and raw
# input see. bench/wine_input_bench.py runs them (it presses the keys).
add_executable(win32_wine_probe ${CMAKE_CURRENT_LIST_DIR}/win32_wine_probe.cpp)
target_include_directories(win32_wine_probe PRIVATE ${PROJECT_SOURCE_DIR}/tests/win32)
target_link_libraries(win32_wine_probe PRIVATE platform_win32 platform_win32_input user32 winmm)
