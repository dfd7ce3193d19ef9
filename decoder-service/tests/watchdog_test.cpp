// The watchdog race: whichever of finish and claim_timeout comes first wins.
#include <gtest/gtest.h>

#include "decoder-service/watchdog.h"

namespace orvane::decoder_service {
namespace {

TEST(Watchdog, FinishFirstWins) {
  OVDecodeWatchdog watchdog;
  EXPECT_TRUE(watchdog.finish());
  EXPECT_FALSE(watchdog.claim_timeout());
  EXPECT_FALSE(watchdog.finish());
}

TEST(Watchdog, TimeoutFirstWins) {
  OVDecodeWatchdog watchdog;
  EXPECT_TRUE(watchdog.claim_timeout());
  EXPECT_FALSE(watchdog.finish());
  EXPECT_FALSE(watchdog.claim_timeout());
}

}  // namespace
}  // namespace orvane::decoder_service
