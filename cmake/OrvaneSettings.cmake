# Build settings fixed at build time; release builds read no environment overrides.
#
# An empty backend URL or publishable key is a valid build: the application then asks for a
# backend project to be connected instead of failing.
set(ORVANE_BACKEND_URL "" CACHE STRING "Base URL of the backend project (https://...)")
set(ORVANE_PUBLISHABLE_KEY "" CACHE STRING "The backend project's publishable key")
set(ORVANE_EXTRA_ROOTS_PEM "" CACHE FILEPATH
    "PEM file of extra root certificates the backend client trusts (development and test builds only)")

if(ORVANE_EXTRA_ROOTS_PEM AND CMAKE_BUILD_TYPE STREQUAL "Release")
  message(FATAL_ERROR "ORVANE_EXTRA_ROOTS_PEM is for development and test builds, not Release")
endif()
if(ORVANE_EXTRA_ROOTS_PEM AND NOT EXISTS "${ORVANE_EXTRA_ROOTS_PEM}")
  message(FATAL_ERROR "ORVANE_EXTRA_ROOTS_PEM names a missing file: ${ORVANE_EXTRA_ROOTS_PEM}")
endif()
if(ORVANE_BACKEND_URL AND NOT ORVANE_BACKEND_URL MATCHES "^https://[^/]+$")
  message(FATAL_ERROR "ORVANE_BACKEND_URL must be an https origin without a trailing slash")
endif()
