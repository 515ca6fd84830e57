# End-to-end tests of the real program: brellix started on the harness's desktop,
# with trayer as the notification area, driven by keyboard and mouse through XTest.
add_library(e2e_program_fixture STATIC program_fixture.cpp)
target_link_libraries(e2e_program_fixture PUBLIC e2e_harness store GTest::gtest)
# skip_or_fail.h, shared by the tests of every layer.
target_include_directories(e2e_program_fixture PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(e2e_program_fixture PRIVATE
  BRELLIX_PROGRAM="$<TARGET_FILE:brellix>"
  BRELLIX_HELP_FILE="${BRELLIX_PROGRAM_DIR}/wendix.hlp")
add_dependencies(e2e_program_fixture brellix help_file)

# One executable per file of program tests: brellix_program_e2e(<name> [COST <seconds>] [libraries...]),
# COST for a file whose longest test takes seconds (tests/CMakeLists.txt).
function(brellix_program_e2e name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COST" "")
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE e2e_program_fixture GTest::gtest_main ${arg_UNPARSED_ARGUMENTS})
  target_compile_definitions(${name} PRIVATE BRELLIX_PROGRAM="$<TARGET_FILE:brellix>")
  set(cost)
  if(arg_COST)
    set(cost COST ${arg_COST})
  endif()
  gtest_discover_tests(${name} NO_PRETTY_VALUES PROPERTIES LABELS e2e TIMEOUT ${BRELLIX_X_TEST_TIMEOUT} ${cost} DISCOVERY_TIMEOUT 30)
endfunction()

brellix_program_e2e(custom_codes_e2e platform_x11)
brellix_program_e2e(brellix_program_e2e COST 4)
brellix_program_e2e(options_e2e COST 37)

# A status-item host of the tests' own, for the program's icon as a D-Bus status item.
find_package(Qt6 REQUIRED COMPONENTS Core DBus)
add_executable(brellix_status_item_host status_item_host.cpp)
set_target_properties(brellix_status_item_host PROPERTIES AUTOMOC ON)
target_link_libraries(brellix_status_item_host PRIVATE Qt6::Core Qt6::DBus)

brellix_program_e2e(brellix_command_line_e2e)
brellix_program_e2e(brellix_instance_e2e)
brellix_program_e2e(brellix_tray_host_e2e)
target_compile_definitions(brellix_tray_host_e2e PRIVATE
  BRELLIX_STATUS_ITEM_HOST="$<TARGET_FILE:brellix_status_item_host>")
add_dependencies(brellix_tray_host_e2e brellix_status_item_host)
brellix_program_e2e(brellix_install_e2e)
target_compile_definitions(brellix_install_e2e PRIVATE
  BRELLIX_CMAKE="${CMAKE_COMMAND}" BRELLIX_BUILD_DIR="${CMAKE_BINARY_DIR}")
brellix_program_e2e(desktop_keying_e2e COST 11 e2e_xkb_control)
brellix_program_e2e(wabun_e2e COST 22)
brellix_program_e2e(keying_modes_e2e COST 12)

# The program on a headless sway: key state from a FIFO, typing through the virtual keyboard.
add_executable(wayland_program_e2e wayland_program_e2e.cpp)
target_link_libraries(wayland_program_e2e PRIVATE e2e_program_fixture wayland_test_desktop GTest::gtest_main)
target_compile_definitions(wayland_program_e2e PRIVATE BRELLIX_PROGRAM="$<TARGET_FILE:brellix>"
  BRELLIX_HELP_FILE="${BRELLIX_PROGRAM_DIR}/wendix.hlp")
# The program's exit status is checked, and Qt's Wayland plugin keeps objects to the end.
gtest_discover_tests(wayland_program_e2e PROPERTIES LABELS e2e TIMEOUT ${BRELLIX_X_TEST_TIMEOUT} COST 35
                     ENVIRONMENT "${BRELLIX_QT_WAYLAND_LSAN}" DISCOVERY_TIMEOUT 30)

# The program on a headless GNOME: key state from a FIFO, typing through the portal.
add_executable(gnome_program_e2e gnome_program_e2e.cpp)
target_link_libraries(gnome_program_e2e PRIVATE e2e_program_fixture gnome_test_desktop GTest::gtest)
target_compile_definitions(gnome_program_e2e PRIVATE BRELLIX_PROGRAM="$<TARGET_FILE:brellix>"
  BRELLIX_HELP_FILE="${BRELLIX_PROGRAM_DIR}/wendix.hlp")
add_test(NAME gnome_program_e2e COMMAND gnome_program_e2e)
set_tests_properties(gnome_program_e2e PROPERTIES LABELS e2e TIMEOUT ${BRELLIX_X_TEST_TIMEOUT} COST 18
  ${BRELLIX_GNOME_DESKTOP_TEST_PROPERTIES} ENVIRONMENT "${BRELLIX_QT_WAYLAND_LSAN}")

add_executable(kwin_program_e2e kwin_program_e2e.cpp)
target_link_libraries(kwin_program_e2e PRIVATE e2e_program_fixture kwin_test_desktop GTest::gtest)
target_compile_definitions(kwin_program_e2e PRIVATE BRELLIX_PROGRAM="$<TARGET_FILE:brellix>"
  BRELLIX_HELP_FILE="${BRELLIX_PROGRAM_DIR}/wendix.hlp")
add_test(NAME kwin_program_e2e COMMAND dbus-run-session
  --config-file=${PROJECT_SOURCE_DIR}/tests/platform/private_session_bus.conf -- $<TARGET_FILE:kwin_program_e2e>)
set_tests_properties(kwin_program_e2e PROPERTIES LABELS e2e TIMEOUT ${BRELLIX_X_TEST_TIMEOUT} COST 7
  ${BRELLIX_KWIN_DESKTOP_TEST_PROPERTIES} ENVIRONMENT "${BRELLIX_QT_WAYLAND_LSAN}")

# --platform x11 in a Wayland session: the X11 program unchanged.
brellix_program_e2e(platform_choice_e2e COST 4 wayland_test_desktop)

# Keying into a GTK window with fcitx5 or ibus and Mozc running for it.
brellix_program_e2e(input_method_e2e COST 9)
target_compile_definitions(input_method_e2e PRIVATE
  BRELLIX_IM_SESSION="${CMAKE_CURRENT_SOURCE_DIR}/im_session.sh"
  BRELLIX_IM_TARGET="${CMAKE_CURRENT_SOURCE_DIR}/im_target.py")
