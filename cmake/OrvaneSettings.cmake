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

# Every optimised build type is one that may ship: none takes development settings. A
# multi-config generator may build any of them from the one configuration.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(multi_config OR build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$")
  set(ORVANE_SHIPPING_BUILD ON)
else()
  set(ORVANE_SHIPPING_BUILD OFF)
endif()

if(ORVANE_EXTRA_ROOTS_PEM AND ORVANE_SHIPPING_BUILD)
  message(FATAL_ERROR "ORVANE_EXTRA_ROOTS_PEM is for development and test builds, not for \
Release, RelWithDebInfo, MinSizeRel or a multi-config generator")
endif()
if(ORVANE_DEVELOPER_BUILD AND ORVANE_SHIPPING_BUILD)
  message(FATAL_ERROR "ORVANE_DEVELOPER_BUILD is for development and test builds, not for \
Release, RelWithDebInfo, MinSizeRel or a multi-config generator")
endif()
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

# WebDriver automation (the real-application tests): development and test builds only. A
# build without it compiles none of it, and no inspector server starts whatever the
# environment says.
if(ORVANE_SHIPPING_BUILD)
  set(automation_default OFF)
else()
  set(automation_default ON)
endif()
option(ORVANE_AUTOMATION "Let WebDriver drive the program started with --automation"
       ${automation_default})
if(ORVANE_AUTOMATION AND ORVANE_SHIPPING_BUILD)
  message(FATAL_ERROR "ORVANE_AUTOMATION is for development and test builds, not for \
Release, RelWithDebInfo, MinSizeRel or a multi-config generator")
endif()
