# libFuzzer targets. Sources under test are built again, instrumented for
# coverage and with AddressSanitizer and UBSan; each target gets a ctest test
# labelled fuzz that fuzzes for a bounded time, from its committed seed corpus
# and into a corpus of the build's, so the seeds stay as they are.
set(brellix_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
set(brellix_fuzz_seconds 20 CACHE STRING "How long each fuzz test runs")

# brellix_fuzzing_library(<name> <sources>...): the sources, instrumented.
function(brellix_fuzzing_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests/fuzz)
  target_compile_options(${name} PUBLIC ${brellix_fuzz_flags})
  target_link_options(${name} PUBLIC -fsanitize=address,undefined)
endfunction()

# brellix_fuzz_test(<test> <target> LIBRARY <lib> CORPUS <folder> [DICTIONARY <file>]):
# the target built from <target>.cpp in the current folder.
function(brellix_fuzz_test test target)
  cmake_parse_arguments(FUZZ "" "LIBRARY;CORPUS;DICTIONARY" "" ${ARGN})
  add_executable(${target} ${target}.cpp)
  target_link_libraries(${target} PRIVATE ${FUZZ_LIBRARY})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set(work_corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus_${target})
  file(MAKE_DIRECTORY ${work_corpus})
  set(dictionary)
  if(FUZZ_DICTIONARY)
    set(dictionary -dict=${FUZZ_DICTIONARY})
  endif()
  add_test(NAME ${test}
           COMMAND ${target} -max_total_time=${brellix_fuzz_seconds} -timeout=10 -rss_limit_mb=2048
                   -print_final_stats=1 ${dictionary} ${work_corpus} ${FUZZ_CORPUS})
  # Time for the start, the seeds and the final merge beside the fuzzing itself.
  math(EXPR timeout "${brellix_fuzz_seconds} + 120")
  set_tests_properties(${test} PROPERTIES LABELS fuzz TIMEOUT ${timeout})
endfunction()
