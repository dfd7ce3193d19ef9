/*
 * Returns the OS version fixed at build time by the ORVANE_REPORTED_OS macros.
 */
#include "platform/system/driver.h"

namespace orvane::system {

OsVersion reported_os_version() {
  return {ORVANE_REPORTED_OS_MAJOR, ORVANE_REPORTED_OS_MINOR, ORVANE_REPORTED_OS_PATCH};
}

}  // namespace orvane::system
