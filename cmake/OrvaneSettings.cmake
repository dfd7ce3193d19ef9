# Build settings fixed at build time; release builds read no environment overrides.
#
# An empty backend URL or publishable key is a valid build: the application then asks for a
# backend project to be connected instead of failing.
set(ORVANE_BACKEND_URL "" CACHE STRING "Base URL of the backend project (https://...)")
set(ORVANE_PUBLISHABLE_KEY "" CACHE STRING "The backend project's publishable key")
set(ORVANE_EXTRA_ROOTS_PEM "" CACHE FILEPATH
    "PEM file of extra root certificates the backend client trusts (development and test builds only)")
# A developer build switches between its development endpoints (ORVANE_BACKEND_URL and
# ORVANE_PUBLISHABLE_KEY) and production ones, shows test placements and opens the web inspector.
option(ORVANE_DEVELOPER_BUILD "Developer build (endpoint switching, test placements, web inspector)"
       OFF)
set(ORVANE_PRODUCTION_BACKEND_URL "" CACHE STRING
    "Developer builds: base URL of the production backend project (https://...)")
set(ORVANE_PRODUCTION_PUBLISHABLE_KEY "" CACHE STRING
    "Developer builds: the production backend project's publishable key")

# A build may ship unless it says it is a test build, whatever its build type or generator: a
# distribution's packaging (build type None, its own optimisation flags) or a custom type ships
# too. Only a test build takes the test settings below.
option(ORVANE_TEST_BUILD
       "Test build: may take ORVANE_AUTOMATION, ORVANE_EXTRA_ROOTS_PEM and ORVANE_DEVELOPER_BUILD"
       OFF)
if(ORVANE_TEST_BUILD)
  set(ORVANE_SHIPPING_BUILD OFF)
else()
  set(ORVANE_SHIPPING_BUILD ON)
endif()

# WebDriver automation (the real-application tests): on by default in a test build. A build
# without it compiles none of it, and no inspector server starts whatever the environment says.
option(ORVANE_AUTOMATION "Let WebDriver drive the program started with --automation"
       ${ORVANE_TEST_BUILD})
foreach(setting ORVANE_AUTOMATION ORVANE_EXTRA_ROOTS_PEM ORVANE_DEVELOPER_BUILD)
  if(${setting} AND ORVANE_SHIPPING_BUILD)
    message(FATAL_ERROR "${setting} is for test builds only, and this build may ship: configure \
with -DORVANE_TEST_BUILD=ON (as the debug, asan, tsan and fuzz presets do), or without ${setting}")
  endif()
endforeach()
if((ORVANE_PRODUCTION_BACKEND_URL OR ORVANE_PRODUCTION_PUBLISHABLE_KEY) AND NOT ORVANE_DEVELOPER_BUILD)
  message(FATAL_ERROR "ORVANE_PRODUCTION_BACKEND_URL and ORVANE_PRODUCTION_PUBLISHABLE_KEY are \
for developer builds (ORVANE_DEVELOPER_BUILD)")
endif()
if(ORVANE_EXTRA_ROOTS_PEM AND NOT EXISTS "${ORVANE_EXTRA_ROOTS_PEM}")
  message(FATAL_ERROR "ORVANE_EXTRA_ROOTS_PEM names a missing file: ${ORVANE_EXTRA_ROOTS_PEM}")
endif()
foreach(setting ORVANE_BACKEND_URL ORVANE_PRODUCTION_BACKEND_URL)
  if(${setting} AND NOT ${setting} MATCHES "^https://[^/]+$")
    message(FATAL_ERROR "${setting} must be an https origin without a trailing slash")
  endif()
endforeach()

