/*
 * Tests ProgressPacer's pacing with hand-made clock readings.
 */
#include "desktop/updates/progress_pacer.h"

#include <gtest/gtest.h>

namespace orvane::updates {
namespace {

using namespace std::chrono_literals;

TEST(ProgressPacer, FiftyMillisecondChunksSendAboutOneMessagePer200Ms) {
  ProgressPacer pacer;
  std::vector<int> sent_at_ms;
  // Readings come every 50 ms from 0 to 2000. The one at 0 sends, 50 to 150 are under 200 ms after
  // it, 200 sends, and so on, giving 11 messages from 41 chunks.
  for (int ms = 0; ms <= 2000; ms += 50) {
    if (pacer.due(runtime::Instant(std::chrono::milliseconds(ms)))) sent_at_ms.push_back(ms);
  }
  EXPECT_EQ(sent_at_ms,
            (std::vector<int>{0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000}));
}

TEST(ProgressPacer, FirstChunkAlwaysSendsAndAnEarlierReadingNever) {
  ProgressPacer pacer;
  const runtime::Instant start(5s);
  EXPECT_TRUE(pacer.due(start));
  EXPECT_FALSE(pacer.due(start));
  EXPECT_FALSE(pacer.due(start + 199ms));
  // The earlier reading is refused without becoming the last one, so start + 200ms still sends.
  EXPECT_FALSE(pacer.due(start - 1s));
  EXPECT_TRUE(pacer.due(start + 200ms));
}

}  // namespace
}  // namespace orvane::updates
