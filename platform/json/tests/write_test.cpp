/*
 * Tests write: key order of nlohmann::json against nlohmann::ordered_json, the two layouts, string
 * escaping, and failure without an exception on invalid UTF-8.
 */
#include "platform/json/write.h"

#include <gtest/gtest.h>

namespace orvane::json {
namespace {

TEST(Write, AssembledObjectsUseByteOrderAndRecordsTheirOwn) {
  // Keys set as status, id, factor_type come out sorted by bytes, while the ordered record keeps
  // the order in which they were set, nested objects included.
  nlohmann::json assembled;
  assembled["status"] = "verified";
  assembled["id"] = "x";
  assembled["factor_type"] = "totp";
  EXPECT_EQ(write(assembled, Layout::compact).value(),
            R"({"factor_type":"totp","id":"x","status":"verified"})");

  nlohmann::ordered_json record;
  record["device_id"] = "d";
  record["account_id"] = nullptr;
  record["preferences"]["enabled"] = false;
  record["preferences"]["mode"] = "menu";
  record["last_ad_shown_at_ms"] = 0;
  EXPECT_EQ(write(record, Layout::indented).value(),
            "{\n"
            "  \"device_id\": \"d\",\n"
            "  \"account_id\": null,\n"
            "  \"preferences\": {\n"
            "    \"enabled\": false,\n"
            "    \"mode\": \"menu\"\n"
            "  },\n"
            "  \"last_ad_shown_at_ms\": 0\n"
            "}");
}

TEST(Write, EscapesControlCharactersAndKeepsOtherText) {
  const nlohmann::json text = "a\"\\\n\x01\u00e9";
  EXPECT_EQ(write(text, Layout::compact).value(), "\"a\\\"\\\\\\n\\u0001\u00e9\"");
}

TEST(Write, InvalidUtf8FailsInsteadOfThrowing) {
  EXPECT_FALSE(write(nlohmann::json("\xFF"), Layout::compact).has_value());
  EXPECT_FALSE(write(nlohmann::ordered_json{{"k", "\xC0\xAF"}}, Layout::indented).has_value());
}

}  // namespace
}  // namespace orvane::json
