// Every case of the web-platform-tests URL data: the parser with a base, each component, the
// origin, the query as form fields, and domain to ASCII through the host parser.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/url/url.h"

namespace orvane::url {
namespace {

using nlohmann::json;

// ORVANE_URL_TEST_DATA is the data directory the build defines. A file that can't be read gives
// json::parse no input, so it throws and ends the test.
json load(const std::string& name) {
  std::ifstream in(std::string(ORVANE_URL_TEST_DATA) + "/" + name);
  return json::parse(in);
}

// A missing or null base parses the input alone. A base that fails to parse yields nullopt, which
// is counted like a failure of the input.
std::optional<Url> parse_case(const json& test) {
  if (!test.contains("base") || test["base"].is_null())
    return parse(test["input"].get<std::string>());
  const std::optional<Url> base = parse(test["base"].get<std::string>());
  if (!base) return std::nullopt;
  return parse(test["input"].get<std::string>(), &*base);
}

std::string describe(const json& test) {
  std::string text = "input " + test["input"].dump();
  if (test.contains("base") && !test["base"].is_null()) text += " base " + test["base"].dump();
  return text;
}

// The URL API's getters, from our accessors.
std::string component(const Url& url, const std::string& name) {
  if (name == "href") return url.href();
  if (name == "origin") return url.origin();
  // Adds the ':' that the URL API's protocol getter carries.
  if (name == "protocol") return std::string(url.scheme()) + ":";
  if (name == "username") return std::string(url.username());
  if (name == "password") return std::string(url.password());
  if (name == "host") return std::string(url.host());
  if (name == "hostname") return std::string(url.hostname());
  if (name == "port") return std::string(url.port());
  if (name == "pathname") return std::string(url.pathname());
  if (name == "search") return std::string(url.search());
  if (name == "hash") return std::string(url.hash());
  // The expected searchParams is the query read as form fields and written back, so the '?' is
  // dropped before parsing.
  if (name == "searchParams") {
    std::string_view query = url.search();
    if (!query.empty()) query.remove_prefix(1);
    return form_urlencoded_serialize(form_urlencoded_parse(query));
  }
  ADD_FAILURE() << "unknown component " << name;
  return {};
}

TEST(WptUrl, UrlTestData) {
  const json cases = load("urltestdata.json");
  int run = 0;
  int failed = 0;
  for (const json& test : cases) {
    if (test.is_string()) continue;
    ++run;
    const std::optional<Url> url = parse_case(test);
    const bool expect_failure = test.value("failure", false);
    // A case with either kind of failure stops here; it counts as failed only when exactly one of
    // the expected failure and the actual failure holds.
    if (expect_failure || !url) {
      if (expect_failure != !url) {
        ++failed;
        ADD_FAILURE() << describe(test) << (url ? " parsed to " + url->href() : " failed");
      }
      continue;
    }
    bool ok = true;
    for (const char* name : {"href", "origin", "protocol", "username", "password", "host",
                             "hostname", "port", "pathname", "search", "searchParams", "hash"}) {
      // Only the components a case lists are compared, and a case counts once however many of them
      // differ.
      if (!test.contains(name)) continue;
      const std::string actual = component(*url, name);
      if (actual != test[name].get<std::string>()) {
        ok = false;
        ADD_FAILURE() << describe(test) << ": " << name << " is " << json(actual).dump()
                      << ", expected " << test[name].dump();
      }
    }
    failed += ok ? 0 : 1;
  }
  // The count is for reading only; the test fails through ADD_FAILURE.
  std::printf("urltestdata.json: %d of %d cases pass\n", run - failed, run);
}

TEST(WptUrl, ToAscii) {
  const json cases = load("toascii.json");
  int run = 0;
  int failed = 0;
  for (const json& test : cases) {
    if (test.is_string()) continue;
    ++run;
    const std::string input = test["input"].get<std::string>();
    // Each host goes through the full parser inside an https URL, so the host parser decides
    // rather than domain_to_ascii alone.
    const std::optional<Url> url = parse("https://" + input + "/x");
    if (test["output"].is_null()) {
      if (url) {
        ++failed;
        ADD_FAILURE() << "host " << json(input).dump() << " parsed to " << url->href();
      }
      continue;
    }
    const std::string output = test["output"].get<std::string>();
    // host and hostname must both match, so no port appeared, and the path must stay "/x", so the
    // host did not absorb it.
    if (!url || url->host() != output || url->hostname() != output || url->pathname() != "/x" ||
        url->href() != "https://" + output + "/x") {
      ++failed;
      ADD_FAILURE() << "host " << json(input).dump() << " gave " << (url ? url->href() : "failure")
                    << ", expected " << output;
    }
  }
  std::printf("toascii.json: %d of %d cases pass\n", run - failed, run);
}

// Query and fragment encoding; only UTF-8 applies, as the parser has no legacy encodings.
TEST(WptUrl, PercentEncoding) {
  const json cases = load("percent-encoding.json");
  int run = 0;
  int skipped = 0;
  for (const json& test : cases) {
    if (test.is_string()) continue;
    // Every output encoding except "utf-8" is counted as skipped.
    skipped += static_cast<int>(test["output"].size()) - 1;
    ++run;
    const std::string input = test["input"].get<std::string>();
    const std::string expected = test["output"]["utf-8"].get<std::string>();
    // The same input goes into both the query and the fragment, and both must encode it the same
    // way; a parse failure stops the test.
    const std::optional<Url> url = parse("https://doesnotmatter.invalid/?" + input + "#" + input);
    ASSERT_TRUE(url) << json(input).dump();
    EXPECT_EQ(url->search(), "?" + expected) << json(input).dump();
    EXPECT_EQ(url->hash(), "#" + expected) << json(input).dump();
  }
  std::printf("percent-encoding.json: %d UTF-8 cases run, %d legacy-encoding outputs skipped\n",
              run, skipped);
}

}  // namespace
}  // namespace orvane::url
