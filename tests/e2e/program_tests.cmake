# End-to-end tests of the real program: brellix started on the harness's desktop,
# with trayer as the notification area, driven by keyboard and mouse through XTest.
if(TARGET brellix)
  add_library(e2e_program_fixture STATIC program_fixture.cpp)
  target_link_libraries(e2e_program_fixture PUBLIC e2e_harness store GTest::gtest)
  target_compile_definitions(e2e_program_fixture PRIVATE
    BRELLIX_PROGRAM="$<TARGET_FILE:brellix>"
    BRELLIX_HELP_FILE="${BRELLIX_PROGRAM_DIR}/wendix.hlp")
  add_dependencies(e2e_program_fixture brellix help_file)

  # One executable per file of program tests: brellix_program_e2e(<name>)
  function(brellix_program_e2e name)
    add_executable(${name} ${name}.cpp)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    target_link_libraries(${name} PRIVATE e2e_program_fixture GTest::gtest_main ${ARGN})
    gtest_discover_tests(${name} PROPERTIES LABELS e2e TIMEOUT ${BRELLIX_X_TEST_TIMEOUT} DISCOVERY_TIMEOUT 30)
  endfunction()

  brellix_program_e2e(brellix_program_e2e)
  brellix_program_e2e(desktop_keying_e2e e2e_xkb_control)
endif()
