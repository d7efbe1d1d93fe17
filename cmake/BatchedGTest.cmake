# qs_batched_gtests(TARGET [TEST_PREFIX prefix] [CASE_LIMIT seconds] [OWN_PROCESS pattern...] [LABELS label...]
#                   [PROPERTIES name value...])
# Registers every case of a GoogleTest program with CTest, as gtest_discover_tests does, but runs them all in one
# process: a test "<prefix><target>.shared-run" (a fixture of the cases) runs the program once and streams each
# outcome to a file; each case's own test then reports its outcome from there (tests/batch/gtest-case). Under Wine
# every process start costs a Wine start, so one process instead of one a case is most of these tests' time.
# The cases are listed when CTest starts, through the cross-compiling emulator, and only again once the program
# has changed. Every test is labelled with the target's name and LABELS. PROPERTIES apply to every case's test
# and to the shared run; CASE_LIMIT (default 120) is how long
# one case may run inside the shared run before the run is stopped (the cases it did not reach then run alone).
# OWN_PROCESS names the cases (GoogleTest filter patterns) that depend on state a process keeps from one case to the
# next: they stay out of the shared run and each runs in a process of its own.
set(QS_BATCHED_GTEST_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/BatchedGTestAddTests.cmake")

function(qs_batched_gtests target)
  cmake_parse_arguments(arg "" "TEST_PREFIX;CASE_LIMIT" "OWN_PROCESS;LABELS;PROPERTIES" ${ARGN})
  string(REPLACE ";" ":" own_process "${arg_OWN_PROCESS}")
  if(NOT arg_CASE_LIMIT)
    set(arg_CASE_LIMIT 120)
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_batched_include.cmake")
  set(batch_dir "${CMAKE_SOURCE_DIR}/tests/batch")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(QS_BATCH_EXE [==[$<TARGET_FILE:${target}>]==])
set(QS_BATCH_TARGET [==[${target}]==])
set(QS_BATCH_PREFIX [==[${arg_TEST_PREFIX}]==])
set(QS_BATCH_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_cases.txt]==])
set(QS_BATCH_RESULTS [==[${CMAKE_BINARY_DIR}/batch-results/${target}.txt]==])
set(QS_BATCH_EMULATOR [==[${CMAKE_CROSSCOMPILING_EMULATOR}]==])
set(QS_BATCH_RUNNER [==[${batch_dir}/gtest-batch]==])
set(QS_BATCH_CASE [==[${batch_dir}/gtest-case]==])
set(QS_BATCH_CASE_LIMIT [==[${arg_CASE_LIMIT}]==])
set(QS_BATCH_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(QS_BATCH_PROPERTIES [==[${arg_PROPERTIES}]==])
set(QS_BATCH_OWN_PROCESS [==[${own_process}]==])
set(QS_BATCH_LABELS [==[${target};${arg_LABELS}]==])
include([==[${QS_BATCHED_GTEST_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
