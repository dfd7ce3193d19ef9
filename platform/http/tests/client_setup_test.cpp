// No network: the built-in root list, what the client accepts as extra roots, and what a
// reply's idle time-out leaves for reuse.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/http/builtin_roots.h"
#include "platform/http/client.h"
#include "platform/http/keep_alive.h"
#include "platform/runtime/manual_clock.h"

namespace orvane::http {
namespace {

using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// Parses every PEM certificate in the text in order, stopping at the first block that cannot be
// read. The memory BIO only borrows pem's bytes, and each certificate is handed to a unique_ptr
// that frees it with X509_free.
std::vector<Certificate> read_certificates(std::string_view pem) {
  std::vector<Certificate> certificates;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    certificates.emplace_back(cert, X509_free);
  }
  BIO_free(bio);
  return certificates;
}

// Returns the raw SHA-256 digest bytes, not printable text; they serve only as set keys to tell
// certificates apart.
std::string fingerprint(X509* cert) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  X509_digest(cert, EVP_sha256(), digest, &size);
  return {reinterpret_cast<const char*>(digest), size};
}

// With a null buffer X509_NAME_oneline allocates the text, so it is copied and then released with
// OPENSSL_free; it only labels failing certificates.
std::string subject_of(X509* cert) {
  char* text = X509_NAME_oneline(X509_get_subject_name(cert), nullptr, 0);
  std::string subject(text);
  OPENSSL_free(text);
  return subject;
}

// Reads the whole file into memory, then fingerprints every certificate it holds.
std::set<std::string> fingerprints_in(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::set<std::string> fingerprints;
  for (const Certificate& cert : read_certificates(text.str())) {
    fingerprints.insert(fingerprint(cert.get()));
  }
  return fingerprints;
}

// Each root must be a CA, issued by itself, and signed by its own key. No fingerprint may appear
// twice, and the count must match builtin_root_count().
TEST(BuiltinRoots, AreDistinctSelfSignedCaCertificates) {
  const std::vector<Certificate> roots = read_certificates(builtin_roots_pem());
  EXPECT_EQ(roots.size(), builtin_root_count());
  EXPECT_GE(roots.size(), 100u);
  std::set<std::string> seen;
  for (const Certificate& root : roots) {
    X509* cert = root.get();
    const std::string subject = subject_of(cert);
    EXPECT_EQ(X509_check_ca(cert), 1) << subject;
    EXPECT_EQ(X509_check_issued(cert, cert), X509_V_OK) << subject;
    EXPECT_EQ(X509_verify(cert, X509_get0_pubkey(cert)), 1) << subject;
    EXPECT_TRUE(seen.insert(fingerprint(cert)).second) << subject;
  }
}

// The machine's merged bundle holds the Mozilla roots and whatever CA an administrator added
// (update-ca-certificates); none of those additions may be shipped.
TEST(BuiltinRoots, HoldNoCaThatThisMachineAdded) {
  const std::filesystem::path bundle = "/etc/ssl/certs/ca-certificates.crt";
  const std::filesystem::path mozilla = "/usr/share/ca-certificates/mozilla";
  ASSERT_TRUE(std::filesystem::exists(bundle) && std::filesystem::is_directory(mozilla))
      << "ca-certificates is not installed (scripts/bootstrap installs it)";
  // The bundle's fingerprints, minus those of every file in the distributed directory, leave
  // exactly the CAs this machine added.
  std::set<std::string> added = fingerprints_in(bundle);
  for (const auto& entry : std::filesystem::directory_iterator(mozilla)) {
    for (const std::string& shipped : fingerprints_in(entry.path())) added.erase(shipped);
  }
  for (const Certificate& root : read_certificates(builtin_roots_pem())) {
    EXPECT_FALSE(added.contains(fingerprint(root.get())))
        << subject_of(root.get());
  }
}

TEST(ClientCreate, RefusesExtraRootsThatAreNotCertificates) {
  asio::io_context tasks;
  runtime::ManualClock clock(tasks);
  auto pem = builtin_roots_pem();
  // The find locates the start of the first END line, and 26 is that line's length with its
  // newline, so first holds exactly one whole certificate.
  std::string first(pem.substr(0, pem.find("-----END CERTIFICATE-----\n") + 26));
  auto broken = first;
  // Index 100 lies past the 28-character BEGIN line, so the corrupted byte falls inside the
  // encoded body.
  broken[100] = '*';  // not Base64
  for (const std::string& bad : {std::string("not a certificate"), broken}) {
    auto client = Client::create(clock, {.extra_roots_pem = bad});
    EXPECT_FALSE(client) << bad.substr(0, 40);
  }
  // The same certificate, left intact, is accepted, so each refusal above comes from the
  // corruption alone.
  EXPECT_TRUE(Client::create(clock, {.extra_roots_pem = first}));
}

// A connection is reused only while it has idled for less than the time-out the server's reply
// states less the margin, and not at all where that leaves no whole second.
TEST(KeepAlive, ReuseEndsWellBeforeTheServersIdleTimeOut) {
  // timeout is what keep_alive_timeout should read from the header; reusable is how many idle
  // seconds still allow reuse.
  struct Case {
    const char* header;  // nullptr: the reply has none
    std::optional<long> timeout;
    std::optional<long> reusable;
  };
  // The parameter name is matched regardless of case and spacing, max is ignored, and suffixed or
  // negative values give no time-out. Worked numbers: 5 gives 2, 30 gives 27 and 4 gives 1, while
  // 3 gives none. 600 gives only 118.
  const Case cases[] = {
      {"timeout=5", 5, 2},
      {"timeout=5, max=1000", 5, 2},
      {"max=9, Timeout = 30", 30, 27},
      {"timeout=600", 600, 118},
      {"timeout=4", 4, 1},
      {"timeout=3", 3, std::nullopt},
      {"timeout=0", 0, std::nullopt},
      {"timeout=5s", std::nullopt, {}},
      {"timeout=-5", std::nullopt, {}},
      {"max=100", std::nullopt, {}},
      {nullptr, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header ? c.header : "no header");
    // The name is stored lower-cased, as real reply heads store it.
    ResponseHead head{.status = 200, .headers = {}};
    if (c.header) head.headers.push_back({"keep-alive", c.header});
    auto timeout = detail::keep_alive_timeout(head);
    EXPECT_EQ(timeout, c.timeout);
    // reusable is compared only when a time-out was parsed; the {} in the other cases is never
    // checked.
    if (timeout) {
      EXPECT_EQ(detail::reusable_idle_seconds(*timeout), c.reusable);
    }
  }
}

}  // namespace
}  // namespace orvane::http
