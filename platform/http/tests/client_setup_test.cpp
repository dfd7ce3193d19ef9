// No network: the built-in root list and what the client accepts as extra roots.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "platform/http/builtin_roots.h"
#include "platform/http/client.h"
#include "platform/runtime/manual_clock.h"

namespace orvane::http {
namespace {

TEST(BuiltinRoots, EveryCertificateParses) {
  auto pem = builtin_roots_pem();
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  std::size_t parsed = 0;
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    X509_free(cert);
    ++parsed;
  }
  BIO_free(bio);
  EXPECT_EQ(parsed, builtin_root_count());
  EXPECT_GE(parsed, 100u);
}

TEST(ClientCreate, RefusesExtraRootsThatAreNotCertificates) {
  asio::io_context tasks;
  runtime::ManualClock clock(tasks);
  auto pem = builtin_roots_pem();
  std::string first(pem.substr(0, pem.find("-----END CERTIFICATE-----\n") + 26));
  auto broken = first;
  broken[100] = '*';  // not Base64
  for (const std::string& bad : {std::string("not a certificate"), broken}) {
    auto client = Client::create(clock, {.extra_roots_pem = bad});
    EXPECT_FALSE(client) << bad.substr(0, 40);
  }
  EXPECT_TRUE(Client::create(clock, {.extra_roots_pem = first}));
}

}  // namespace
}  // namespace orvane::http
