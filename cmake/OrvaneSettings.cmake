# Build settings fixed at build time; release builds read no environment overrides.
#
# An empty backend URL or publishable key is a valid build: the application then asks for a
# backend project to be connected instead of failing.
set(ORVANE_BACKEND_URL "" CACHE STRING "Base URL of the backend project (https://...)")
set(ORVANE_PUBLISHABLE_KEY "" CACHE STRING "The backend project's publishable key")
set(ORVANE_EXTRA_ROOTS_PEM "" CACHE FILEPATH
    "PEM file of extra root certificates the backend client trusts (development and test builds only)")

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
if(ORVANE_EXTRA_ROOTS_PEM AND NOT EXISTS "${ORVANE_EXTRA_ROOTS_PEM}")
  message(FATAL_ERROR "ORVANE_EXTRA_ROOTS_PEM names a missing file: ${ORVANE_EXTRA_ROOTS_PEM}")
endif()
if(ORVANE_BACKEND_URL AND NOT ORVANE_BACKEND_URL MATCHES "^https://[^/]+$")
  message(FATAL_ERROR "ORVANE_BACKEND_URL must be an https origin without a trailing slash")
endif()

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
