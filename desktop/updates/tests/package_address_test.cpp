/*
 * Table-tests package_address_allowed against an endpoint on project.example.co, with 0.1.7 as the
 * offered version. Each address is parsed first, so some cases depend on how the parser normalises
 * host case, the default port and dot segments.
 */
#include "desktop/updates/package_address.h"

#include <gtest/gtest.h>

namespace orvane::updates {
namespace {

// Only the endpoint's host is compared; its path has nothing to do with the release path.
constexpr const char* kEndpoint = "https://project.example.co/functions/v1/desktop-update";
constexpr const char* kGood =
    "https://project.example.co/storage/v1/object/public/desktop-releases/0.1.7/orvane.app.tar.gz";

TEST(PackageAddress, AcceptsOnlyTheReleasePathOnTheEndpointsHost) {
  struct Case {
    const char* address;
    bool accepted;
  };
  const std::string path = "/storage/v1/object/public/desktop-releases/0.1.7/orvane.app.tar.gz";
  // An explicit :443 is accepted because the parser drops the default port, while :8443 leaves a
  // port and fails. A bare "?" or "#" still counts as a query or fragment.
  const Case cases[] = {
      {kGood, true},
      {"https://project.example.co:443/storage/v1/object/public/desktop-releases/0.1.7/"
       "orvane.app.tar.gz",
       true},
      {"https://PROJECT.example.co/storage/v1/object/public/desktop-releases/0.1.7/"
       "orvane.app.tar.gz",
       true},  // the parser lower-cases the host
      {"http://project.example.co/storage/v1/object/public/desktop-releases/0.1.7/"
       "orvane.app.tar.gz",
       false},
      {"https://other.example.co/storage/v1/object/public/desktop-releases/0.1.7/"
       "orvane.app.tar.gz",
       false},
      {"https://project.example.co:8443/storage/v1/object/public/desktop-releases/0.1.7/"
       "orvane.app.tar.gz",
       false},
      {"https://user@project.example.co/storage/v1/object/public/desktop-releases/0.1.7/"
       "orvane.app.tar.gz",
       false},
      {"https://:pw@project.example.co/storage/v1/object/public/desktop-releases/0.1.7/"
       "orvane.app.tar.gz",
       false},
      {"https://project.example.co/storage/v1/object/public/desktop-releases/0.1.7/"
       "orvane.app.tar.gz?x=1",
       false},
      {"https://project.example.co/storage/v1/object/public/desktop-releases/0.1.7/"
       "orvane.app.tar.gz?",
       false},
      {"https://project.example.co/storage/v1/object/public/desktop-releases/0.1.7/"
       "orvane.app.tar.gz#",
       false},
      {"https://project.example.co/storage/v1/object/public/desktop-releases/0.1.6/"
       "orvane.app.tar.gz",
       false},
      {"https://project.example.co/storage/v1/object/public/desktop-releases/0.1.7/"
       "orvane.app.tar.gz/",
       false},
      {"https://project.example.co/storage/v1/object/public/desktop-releases/0.1.7/"
       "other.tar.gz",
       false},
      {"https://project.example.co/storage/v1/object/public/desktop-releases/0.1.8/../0.1.7/"
       "orvane.app.tar.gz",
       true},  // the parser resolves the dot segments before the path is compared
  };
  // The endpoint must parse, or none of the cases can be judged.
  const auto endpoint = url::parse(kEndpoint);
  ASSERT_TRUE(endpoint);
  for (const Case& c : cases) {
    const auto address = url::parse(c.address);
    ASSERT_TRUE(address) << c.address;
    // The version is fixed at 0.1.7, so the 0.1.6 path fails, and the path through 0.1.8/.. passes
    // only because it resolves to 0.1.7.
    EXPECT_EQ(package_address_allowed(*address, *endpoint, "0.1.7"), c.accepted) << c.address;
  }
}

}  // namespace
}  // namespace orvane::updates
