include(GoogleTest)

add_custom_target(orvane_tsan_tests)

# A test program's own code compiled without optimisation builds in about half the time, and its
# tests run a few per cent slower: the libraries under test keep the build's optimisation, and the
# sanitizers check the same either way.
option(ORVANE_UNOPTIMISED_TESTS "Compile the test programs' own sources with -O0" OFF)

# orvane_add_test(NAME n SOURCES ... [LIBS ...] [TSAN] [LABELS ...] [ENVIRONMENT VAR=value ...])
# A GoogleTest executable whose cases become separate ctest tests. TSAN marks it for the
# thread-sanitizer run; a build with ORVANE_TEST_SUBSET=tsan registers only those.
function(orvane_add_test)
  cmake_parse_arguments(T "TSAN" "NAME" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(ORVANE_TEST_SUBSET STREQUAL "tsan" AND NOT T_TSAN)
    return()
  endif()
  list(LENGTH T_SOURCES source_count)
  if(ORVANE_UNITY_TESTS AND source_count GREATER 1)
    orvane_unity_sources(${T_NAME} ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR} sources
      ${T_SOURCES})
  else()
    set(sources ${T_SOURCES})
  endif()
  add_executable(${T_NAME} ${sources})
  if(ORVANE_UNOPTIMISED_TESTS)
    target_compile_options(${T_NAME} PRIVATE -O0)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(labels ${T_LABELS})
  if(T_TSAN)
    list(APPEND labels tsan)
    add_dependencies(orvane_tsan_tests ${T_NAME})
  endif()
  # Tests on the display share one X server and one session bus (and the names they own on it).
  set(lock "")
  if("display" IN_LIST labels)
    set(lock RESOURCE_LOCK display)
  endif()
  set(environment "")
  if(T_ENVIRONMENT)
    set(environment ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  # Listing a sanitizer build's tests can take far longer than CMake's 5 s on a loaded or
  # two-core machine, and a listing that times out fails the whole ctest run.
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES ${environment} LABELS "${labels}" ${lock})
endfunction()

# The fuzz build's libFuzzer executables, which its build preset builds, and the list that
# scripts/fuzz runs them from (orvane_write_fuzz_list).
add_custom_target(orvane_fuzzers)

# orvane_add_fuzzer(NAME n SOURCES ... [LIBS ...] CORPUS dir)
# The sources define LLVMFuzzerTestOneInput. Every build replays the corpus as an ordinary
# test; the fuzz preset also builds the libFuzzer executable n_fuzzer.
function(orvane_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(ORVANE_TEST_SUBSET STREQUAL "tsan")
    return()
  endif()
  cmake_path(ABSOLUTE_PATH F_CORPUS BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(${F_NAME}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/testing/fuzz/replay_main.cpp)
  target_link_libraries(${F_NAME}_replay PRIVATE ${F_LIBS})
  add_test(NAME ${F_NAME}_corpus COMMAND ${F_NAME}_replay ${F_CORPUS})
  if(ORVANE_BUILD_FUZZERS)
    add_executable(${F_NAME}_fuzzer ${F_SOURCES})
    target_link_libraries(${F_NAME}_fuzzer PRIVATE ${F_LIBS})
    target_link_options(${F_NAME}_fuzzer PRIVATE -fsanitize=fuzzer)
    add_dependencies(orvane_fuzzers ${F_NAME}_fuzzer)
    set_property(GLOBAL APPEND PROPERTY ORVANE_FUZZ_LIST
      "${F_NAME}\t$<TARGET_FILE:${F_NAME}_fuzzer>\t${F_CORPUS}\n")
  endif()
endfunction()

# Writes fuzz-targets.tsv in the build folder: one line per fuzz target, its name, its
# executable and its corpus folder, tab-separated; called once, after all targets are defined.
function(orvane_write_fuzz_list)
  get_property(lines GLOBAL PROPERTY ORVANE_FUZZ_LIST)
  string(JOIN "" content ${lines})
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets.tsv CONTENT "${content}")
endfunction()

# orvane_add_benchmark(NAME n SOURCES ... [LIBS ...]): built only with ORVANE_BUILD_BENCH. Each
# benchmark also runs once as a test, every case for a single iteration, so none can rot unseen;
# the timings come from release builds run by hand.
function(orvane_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT ORVANE_BUILD_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  add_test(NAME ${B_NAME}_once COMMAND ${B_NAME} --benchmark_min_time=0)
endfunction()
