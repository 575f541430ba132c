# Each fuzzer replays its kept regression inputs and then fuzzes for a few
# seconds; `./dev fuzz SECONDS` runs them longer.
set(MIROVEL_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzzer runs within the test suite")
set(linux_fuzz_dir ${CMAKE_BINARY_DIR}/linux_builds)
foreach(fuzzer codec text_rules)
  add_test(NAME fuzz.${fuzzer}
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/run-fuzzer ${linux_fuzz_dir}/${fuzzer}_fuzzer
            ${MIROVEL_FUZZ_SECONDS} ${CMAKE_CURRENT_LIST_DIR}/seeds/${fuzzer}
            ${CMAKE_CURRENT_LIST_DIR}/regressions/${fuzzer})
  set_tests_properties(fuzz.${fuzzer} PROPERTIES TIMEOUT 600)
endforeach()
