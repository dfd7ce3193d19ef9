// The security status that a verified factor's removal requires, rule by rule.
#include "desktop/account/factors/security_status.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvane::account {
namespace {

// A fixed now lets fresh_until values be set relative to it in every case.
constexpr std::uint64_t kNow = 1'900'000'000;
const char* const kFactorA = "0f9f5b8e-3a1c-4d2e-9b7a-6c5d4e3f2a1b";
const char* const kFactorB = "1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d";

// This entry's forms are the accepted ones: a UUID, a UTC time with six fraction digits and a
// trailing Z, and the source first_setup.
nlohmann::json trusted(const std::string& id) {
  return {
      {"factor_id", id}, {"trusted_at", "2030-03-17T17:46:40.123456Z"}, {"source", "first_setup"}};
}

// The baseline passes validation, so each case changes one member and fails or passes on that
// change alone. fresh_until is kNow + 300, inside the 600-second window.
nlohmann::json passing_status() {
  return {{"fresh", true},
          {"enrolled", true},
          {"fresh_seconds", 600},
          {"fresh_until", kNow + 300},
          {"factor_trust",
           {{"session_factor_trusted", true},
            {"provider_enrolled", true},
            {"recovery", nullptr},
            {"trusted_factors", nlohmann::json::array({trusted(kFactorA)})},
            {"bootstrap", "consumed"},
            {"primary_methods", nlohmann::json::array({"oauth"})}}}};
}

// The name is printed when a case gives the wrong result; change edits a fresh copy of the
// baseline.
struct Case {
  const char* name;
  std::function<void(nlohmann::json&)> change;
};

nlohmann::json& trust(nlohmann::json& status) { return status["factor_trust"]; }
// Assumes trusted_factors has at least one entry, which the baseline provides.
nlohmann::json& first_trusted(nlohmann::json& status) {
  return trust(status)["trusted_factors"][0];
}

TEST(SecurityStatus, PassesOnlyWhenEveryRuleHolds) {
  EXPECT_TRUE(validate_security_status(passing_status(), kNow));
  // Each edit breaks exactly one rule. fresh_seconds must be an integer from 60 to 7200, so 59,
  // 7201 and 600.0 fail. fresh_until must be later than now and no later than now plus
  // fresh_seconds: kNow fails, and kNow + 601 with 600 fails.
  const std::vector<Case> failing = {
      {"not fresh", [](auto& s) { s["fresh"] = false; }},
      {"fresh as text", [](auto& s) { s["fresh"] = "true"; }},
      {"not enrolled", [](auto& s) { s.erase("enrolled"); }},
      {"fresh_seconds 59", [](auto& s) { s["fresh_seconds"] = 59; }},
      {"fresh_seconds 7201", [](auto& s) { s["fresh_seconds"] = 7201; }},
      {"fresh_seconds fractional", [](auto& s) { s["fresh_seconds"] = 600.0; }},
      {"fresh_until now", [](auto& s) { s["fresh_until"] = kNow; }},
      {"fresh_until past", [](auto& s) { s["fresh_until"] = kNow - 1; }},
      {"fresh_until past the window", [](auto& s) { s["fresh_until"] = kNow + 601; }},
      {"fresh_until negative", [](auto& s) { s["fresh_until"] = -1; }},
      {"no factor_trust", [](auto& s) { s.erase("factor_trust"); }},
      {"factor_trust not an object", [](auto& s) { s["factor_trust"] = nlohmann::json::array(); }},
      {"session factor untrusted", [](auto& s) { trust(s)["session_factor_trusted"] = false; }},
      {"provider not enrolled", [](auto& s) { trust(s).erase("provider_enrolled"); }},
      {"recovery missing", [](auto& s) { trust(s).erase("recovery"); }},
      {"recovery set", [](auto& s) { trust(s)["recovery"] = "pending"; }},
      {"no trusted factors",
       [](auto& s) { trust(s)["trusted_factors"] = nlohmann::json::array(); }},
      {"four trusted factors",
       [](auto& s) {
         // Four entries fail while the three in the passing list succeed, which sets the limit at
         // three.
         trust(s)["trusted_factors"] = nlohmann::json::array(
             {trusted(kFactorA), trusted(kFactorB), trusted("2a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"),
              trusted("3a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d")});
       }},
      {"the same id in two letter cases",
       [](auto& s) {
         // This is kFactorA in capitals added next to the lower-case entry. The case requires
         // refusal but does not separate a duplicate check from a letter-case rule.
         std::string upper = "0F9F5B8E-3A1C-4D2E-9B7A-6C5D4E3F2A1B";
         trust(s)["trusted_factors"].push_back(trusted(upper));
       }},
      {"the same id in braces",
       [](auto& s) {
         // kFactorA wrapped in braces must also be refused when added alongside the bare form.
         trust(s)["trusted_factors"].push_back(trusted("{" + std::string(kFactorA) + "}"));
       }},
      {"factor id not a UUID", [](auto& s) { first_trusted(s)["factor_id"] = "factor-1"; }},
      {"trusted_at with three fraction digits",
       [](auto& s) { first_trusted(s)["trusted_at"] = "2030-03-17T17:46:40.123Z"; }},
      {"trusted_at with an offset",
       [](auto& s) { first_trusted(s)["trusted_at"] = "2030-03-17T17:46:40.123456+00:00"; }},
      {"trusted_at lower-case t",
       [](auto& s) { first_trusted(s)["trusted_at"] = "2030-03-17t17:46:40.123456Z"; }},
      {"trusted_at on 31 April",
       [](auto& s) { first_trusted(s)["trusted_at"] = "2030-04-31T17:46:40.123456Z"; }},
      {"trusted_at hour 24",
       [](auto& s) { first_trusted(s)["trusted_at"] = "2030-03-17T24:46:40.123456Z"; }},
      {"unknown source", [](auto& s) { first_trusted(s)["source"] = "import"; }},
      {"bootstrap eligible", [](auto& s) { trust(s)["bootstrap"] = "eligible"; }},
      {"primary methods reversed",
       [](auto& s) {
         // Order counts: oauth then password passes, the reverse fails, and password alone fails.
         trust(s)["primary_methods"] = nlohmann::json::array({"password", "oauth"});
       }},
      {"primary methods password only",
       [](auto& s) { trust(s)["primary_methods"] = nlohmann::json::array({"password"}); }},
      {"primary methods as text", [](auto& s) { trust(s)["primary_methods"] = "oauth"; }},
  };
  // Each case starts from a new baseline, so earlier edits never leak into later cases.
  for (const Case& c : failing) {
    nlohmann::json status = passing_status();
    c.change(status);
    EXPECT_FALSE(validate_security_status(status, kNow)) << c.name;
  }
  // These edits sit on the edges of the rules and must still pass. fresh_seconds 60 with
  // fresh_until at kNow + 60 shows that the window's last second counts.
  const std::vector<Case> passing = {
      {"fresh_seconds 60, until its end",
       [](auto& s) {
         s["fresh_seconds"] = 60;
         s["fresh_until"] = kNow + 60;
       }},
      {"fresh_seconds 7200", [](auto& s) { s["fresh_seconds"] = 7200; }},
      {"three trusted factors",
       [](auto& s) {
         trust(s)["trusted_factors"].push_back(trusted(kFactorB));
         trust(s)["trusted_factors"].push_back(trusted("2a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"));
       }},
      {"oauth and password",
       [](auto& s) {
         trust(s)["primary_methods"] = nlohmann::json::array({"oauth", "password"});
       }},
      {"bootstrap migration_required",
       [](auto& s) { trust(s)["bootstrap"] = "migration_required"; }},
      {"source backup", [](auto& s) { first_trusted(s)["source"] = "backup"; }},
      {"other members", [](auto& s) { s["note"] = 1; }},
  };
  // The same pattern as the failing loop, now expecting true for each change.
  for (const Case& c : passing) {
    nlohmann::json status = passing_status();
    c.change(status);
    EXPECT_TRUE(validate_security_status(status, kNow)) << c.name;
  }
}

}  // namespace
}  // namespace orvane::account
