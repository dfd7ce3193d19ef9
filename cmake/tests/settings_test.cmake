# Which build types take the development settings (ORVANE_EXTRA_ROOTS_PEM,
# ORVANE_DEVELOPER_BUILD, ORVANE_AUTOMATION): OrvaneSettings.cmake is configured alone, in
# script mode, once per case.
#   cmake -DSETTINGS=cmake/OrvaneSettings.cmake -DWORK_DIR=<scratch folder> -P settings_test.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${WORK_DIR})
set(pem ${WORK_DIR}/extra-roots.pem)
file(WRITE ${pem} "")

# setting|its value on the command line
set(settings "ORVANE_EXTRA_ROOTS_PEM|${pem}" "ORVANE_DEVELOPER_BUILD|ON")
# build type|whether the setting is refused
set(cases
  "Release|refused" "RelWithDebInfo|refused" "MinSizeRel|refused" "release|refused"
  "relwithdebinfo|refused" "Debug|accepted" "|accepted")
set(failures 0)
foreach(setting_case IN LISTS settings)
  string(REPLACE "|" ";" setting_fields "${setting_case}")
  list(GET setting_fields 0 setting)
  list(GET setting_fields 1 value)
  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 build_type)
    list(GET fields 1 expected)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -DCMAKE_BUILD_TYPE=${build_type} -D${setting}=${value}
              -P ${SETTINGS}
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
    if(status EQUAL 0)
      set(outcome accepted)
    elseif(error MATCHES "${setting} is for development and test builds")
      set(outcome refused)
    else()
      set(outcome "failed otherwise: ${error}")
    endif()
    if(NOT outcome STREQUAL expected)
      message(SEND_ERROR "build type '${build_type}': ${setting} ${outcome}, expected ${expected}")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

# Automation: off by default where a build may ship, on elsewhere, and refused when asked for in
# a build that may ship. build type|ORVANE_AUTOMATION given|outcome
set(automation_cases
  "Release||OFF" "RelWithDebInfo||OFF" "MinSizeRel||OFF" "Debug||ON" "||ON"
  "Release|ON|refused" "MinSizeRel|ON|refused" "Debug|OFF|OFF" "Debug|ON|ON")
foreach(case IN LISTS automation_cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 build_type)
  list(GET fields 1 given)
  list(GET fields 2 expected)
  set(args -DCMAKE_BUILD_TYPE=${build_type})
  if(NOT given STREQUAL "")
    list(APPEND args -DORVANE_AUTOMATION=${given})
  endif()
  file(WRITE ${WORK_DIR}/automation.cmake
    "include(${SETTINGS})\nmessage(STATUS \"automation=\${ORVANE_AUTOMATION}\")\n")
  execute_process(COMMAND ${CMAKE_COMMAND} ${args} -P ${WORK_DIR}/automation.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(status EQUAL 0 AND output MATCHES "automation=(ON|OFF)")
    set(outcome ${CMAKE_MATCH_1})
  elseif(error MATCHES "ORVANE_AUTOMATION is for development and test builds")
    set(outcome refused)
  else()
    set(outcome "failed otherwise: ${error}")
  endif()
  if(NOT outcome STREQUAL expected)
    message(SEND_ERROR "build type '${build_type}', automation '${given}': ${outcome}, expected ${expected}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
# The production endpoints belong to developer builds alone.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DCMAKE_BUILD_TYPE=Debug
          -DORVANE_PRODUCTION_BACKEND_URL=https://project.example.co -P ${SETTINGS}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
if(status EQUAL 0 OR NOT error MATCHES "ORVANE_PRODUCTION_BACKEND_URL and")
  message(SEND_ERROR "production endpoints outside a developer build: not refused")
  math(EXPR failures "${failures} + 1")
endif()
if(failures)
  message(FATAL_ERROR "${failures} build settings were handled wrongly")
endif()
