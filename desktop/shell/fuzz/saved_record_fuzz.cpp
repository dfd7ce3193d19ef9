// Any file content either is no record or gives one that start-up's repair turns into a record
// with valid preferences; what is written then reads back as exactly that record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/preferences.h"
#include "desktop/shell/saved_record.h"

namespace {

void expect_round_trip(const orvane::shell::Saved& saved) {
  const auto text = orvane::shell::serialise_saved_record(saved);
  if (!text) std::abort();  // texts that were read are UTF-8
  const auto again = orvane::shell::read_saved_record(*text);
  if (!again || *again != saved) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane::shell;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<Saved> read = read_saved_record(text);
  if (read) expect_round_trip(*read);
  const Saved repaired = repair_saved_record(std::move(read), "fresh");
  if (!orvane::core::validate_preferences(repaired.preferences)) std::abort();
  expect_round_trip(repaired);
  return 0;
}
