# Which build types take ORVANE_EXTRA_ROOTS_PEM: OrvaneSettings.cmake is configured alone, in
# script mode, once per build type.
#   cmake -DSETTINGS=cmake/OrvaneSettings.cmake -DWORK_DIR=<scratch folder> -P settings_test.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${WORK_DIR})
set(pem ${WORK_DIR}/extra-roots.pem)
file(WRITE ${pem} "")

# build type|whether extra roots are refused
set(cases
  "Release|refused" "RelWithDebInfo|refused" "MinSizeRel|refused" "release|refused"
  "relwithdebinfo|refused" "Debug|accepted" "|accepted")
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 build_type)
  list(GET fields 1 expected)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DCMAKE_BUILD_TYPE=${build_type} -DORVANE_EXTRA_ROOTS_PEM=${pem}
            -P ${SETTINGS}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
  if(status EQUAL 0)
    set(outcome accepted)
  elseif(error MATCHES "ORVANE_EXTRA_ROOTS_PEM is for development and test builds")
    set(outcome refused)
  else()
    set(outcome "failed otherwise: ${error}")
  endif()
  if(NOT outcome STREQUAL expected)
    message(SEND_ERROR "build type '${build_type}': extra roots ${outcome}, expected ${expected}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} build types handled the extra roots wrongly")
endif()
