# Which configurations take the test settings (ORVANE_AUTOMATION, ORVANE_EXTRA_ROOTS_PEM,
# ORVANE_DEVELOPER_BUILD): a project of OrvaneSettings.cmake alone is configured, never built,
# once per case, each build type without and with ORVANE_TEST_BUILD.
#   cmake -DSETTINGS=cmake/OrvaneSettings.cmake -DWORK_DIR=<scratch folder> -P settings_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/project)
set(pem ${WORK_DIR}/extra-roots.pem)
file(WRITE ${pem} "")
file(WRITE ${WORK_DIR}/project/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(settings_probe LANGUAGES NONE)
include(${SETTINGS})
message(STATUS \"automation=\${ORVANE_AUTOMATION} shipping=\${ORVANE_SHIPPING_BUILD}\")
")

# name|generator|its arguments (comma-separated): every way a build may be configured.
set(configurations
  "Release|Ninja|-DCMAKE_BUILD_TYPE=Release"
  "RelWithDebInfo|Ninja|-DCMAKE_BUILD_TYPE=RelWithDebInfo"
  "MinSizeRel|Ninja|-DCMAKE_BUILD_TYPE=MinSizeRel"
  "None, as packaging passes it|Ninja|-DCMAKE_BUILD_TYPE=None,-DCMAKE_CXX_FLAGS=-O2 -g"
  "empty with -O2|Ninja|-DCMAKE_BUILD_TYPE=,-DCMAKE_C_FLAGS=-O2,-DCMAKE_CXX_FLAGS=-O2"
  "a custom name|Ninja|-DCMAKE_BUILD_TYPE=Packaged"
  "Debug|Ninja|-DCMAKE_BUILD_TYPE=Debug"
  "multi-config|Ninja Multi-Config|-DCMAKE_CONFIGURATION_TYPES=Debug,Release")
# test setting|its value on the command line; "" is the configuration without any.
set(settings "" "ORVANE_AUTOMATION|ON" "ORVANE_EXTRA_ROOTS_PEM|${pem}" "ORVANE_DEVELOPER_BUILD|ON")

set(failures 0)
set(case_number 0)
foreach(configuration IN LISTS configurations)
  string(REPLACE "|" ";" fields "${configuration}")
  list(GET fields 0 name)
  list(GET fields 1 generator)
  list(GET fields 2 arguments)
  string(REPLACE "," ";" arguments "${arguments}")
  foreach(test_build OFF ON)
    set(row "")
    foreach(setting_case IN LISTS settings)
      set(args ${arguments} -DORVANE_TEST_BUILD=${test_build})
      set(setting "")
      if(setting_case)
        string(REPLACE "|" ";" setting_fields "${setting_case}")
        list(GET setting_fields 0 setting)
        list(GET setting_fields 1 value)
        list(APPEND args -D${setting}=${value})
      endif()
      # A shipping build configures without automation and refuses every test setting; a test
      # build takes each, with automation on unless told otherwise.
      if(test_build)
        set(expected "automation=ON shipping=OFF")
      elseif(setting STREQUAL "")
        set(expected "automation=OFF shipping=ON")
      else()
        set(expected refused)
      endif()
      math(EXPR case_number "${case_number} + 1")
      execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/project -B ${WORK_DIR}/build-${case_number}
                -G ${generator} ${args}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error)
      if(status EQUAL 0 AND output MATCHES "automation=(ON|OFF) shipping=(ON|OFF)")
        set(outcome "${CMAKE_MATCH_0}")
      elseif(NOT status EQUAL 0 AND setting AND error MATCHES "${setting} is for test builds only"
             AND error MATCHES "-DORVANE_TEST_BUILD=ON")
        set(outcome refused)
      else()
        set(outcome "failed otherwise: ${error}")
      endif()
      if(NOT outcome STREQUAL expected)
        message(SEND_ERROR "${name}, ORVANE_TEST_BUILD=${test_build}, '${setting}': ${outcome}, expected ${expected}")
        math(EXPR failures "${failures} + 1")
      endif()
      file(REMOVE_RECURSE ${WORK_DIR}/build-${case_number})
      if(setting STREQUAL "")
        set(setting "no test setting")
      endif()
      list(APPEND row "${setting}: ${outcome}")
    endforeach()
    # One line per configuration, the table the test checks.
    list(JOIN row "; " row)
    message(STATUS "${name}, ORVANE_TEST_BUILD=${test_build}: ${row}")
  endforeach()
endforeach()

# A test build may still leave automation out (bench/run's stand-in build does).
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/project -B ${WORK_DIR}/build-sealed -G Ninja
          -DCMAKE_BUILD_TYPE=Release -DORVANE_TEST_BUILD=ON -DORVANE_AUTOMATION=OFF
          -DORVANE_EXTRA_ROOTS_PEM=${pem}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT output MATCHES "automation=OFF shipping=OFF")
  message(SEND_ERROR "a test build with automation off: ${output}")
  math(EXPR failures "${failures} + 1")
endif()
# The production endpoints belong to developer builds alone.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/project -B ${WORK_DIR}/build-production -G Ninja
          -DCMAKE_BUILD_TYPE=Debug -DORVANE_TEST_BUILD=ON
          -DORVANE_PRODUCTION_BACKEND_URL=https://project.example.co
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
if(status EQUAL 0 OR NOT error MATCHES "ORVANE_PRODUCTION_BACKEND_URL and")
  message(SEND_ERROR "production endpoints outside a developer build: not refused")
  math(EXPR failures "${failures} + 1")
endif()
if(failures)
  message(FATAL_ERROR "${failures} build settings were handled wrongly")
endif()
