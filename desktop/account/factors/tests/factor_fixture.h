// The factor tests' world: the account command tests' (the stand-in, a headless native layer
// with the Keychain in memory, the command table) with the stand-in's clock at the manual
// clock's wall time, so challenge expiry and freshness agree on both sides.
#pragma once

#include <string>
#include <string_view>

#include "desktop/account/epoch_seconds.h"
#include "desktop/account/tests/command_fixture.h"

namespace orvane::account::testing {

class FactorTest : public AccountCommandTest {
 protected:
  void SetUp() override {
    AccountCommandTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(backend_->set_clock(static_cast<std::int64_t>(now_epoch_seconds(clock()))));
  }

  // A TOTP factor of the signed-in account.
  std::string add_factor(std::string_view name = "Phone", bool verified = false) {
    auto id = backend_->add_factor(server_session_.user_id, name, verified);
    EXPECT_TRUE(id) << (id ? "" : id.error());
    return id.value_or("");
  }

  std::size_t logged(std::string_view route) {
    auto entries = backend_->log(route);
    EXPECT_TRUE(entries) << (entries ? "" : entries.error());
    return entries ? entries->size() : 0;
  }
};

}  // namespace orvane::account::testing
