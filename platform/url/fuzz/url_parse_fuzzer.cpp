// Parses untrusted bytes as a URL, alone and against a base, and checks that the serialisation
// is stable: parsing an href again must give the same href. Also reads the bytes as form
// fields, which must survive a serialise and parse round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/url/url.h"

namespace {

void check_idempotent(const orvane::url::Url& url) {
  const std::optional<orvane::url::Url> again = orvane::url::parse(url.href());
  if (!again || again->href() != url.href()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const std::optional<orvane::url::Url> base =
      orvane::url::parse("https://user:pass@example.com:8080/dir/file?query#fragment");
  if (const auto url = orvane::url::parse(input)) check_idempotent(*url);
  if (const auto url = orvane::url::parse(input, &*base)) check_idempotent(*url);
  (void)orvane::url::domain_to_ascii(input);

  const auto fields = orvane::url::form_urlencoded_parse(input);
  if (orvane::url::form_urlencoded_parse(orvane::url::form_urlencoded_serialize(fields)) !=
      fields) {
    std::abort();
  }
  return 0;
}
