# End-to-end tests of the real program: brellix started on the harness's desktop,
# with trayer as the notification area, driven by keyboard and mouse through XTest.
if(TARGET brellix)
  add_executable(brellix_program_e2e brellix_program_e2e.cpp)
  set_target_properties(brellix_program_e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(brellix_program_e2e PRIVATE e2e_harness store GTest::gtest_main)
  target_compile_definitions(brellix_program_e2e PRIVATE
    BRELLIX_PROGRAM="$<TARGET_FILE:brellix>"
    BRELLIX_HELP_FILE="${BRELLIX_PROGRAM_DIR}/wendix.hlp")
  add_dependencies(brellix_program_e2e brellix help_file)
  gtest_discover_tests(brellix_program_e2e PROPERTIES LABELS "e2e;x11" TIMEOUT 120)
endif()
