// The figures VELMORA_STATS=1 prints: frames shown, missed, in the first ten seconds.
#include <gtest/gtest.h>

#include "host/sdl/pacing_stats.h"
#include "pc/vga.h"

namespace host {
namespace {

TEST(PacingStats, CountsFramesShownMissedAndInTheFirstTenSeconds) {
  PacingStats stats;
  // Retraces 1 to 800, woken 0.5 ms after each began; the main line slept through 401 and 402.
  for (int64_t n = 1; n <= 800; ++n) {
    if (n == 401 || n == 402) continue;
    const int64_t pc = pc::Vga::RetraceStart(n - 1);
    stats.Retrace(n, pc, pc + 500'000);
  }
  stats.Presented();
  stats.Presented();
  EXPECT_EQ(stats.shown(), 798);
  EXPECT_EQ(stats.missed(), 2);
  // 701 retraces begin in the ten seconds from the first (700 periods are 9.988 s).
  EXPECT_EQ(stats.shown_in_window(), 699);
  EXPECT_EQ(stats.presented(), 2);

  const std::string report = stats.Report(nullptr, "window surface");
  // 799 periods from the first to the last; 797 intervals shown in them.
  EXPECT_NE(report.find("frames shown 798 over 11.400 s of the show (69.9"), std::string::npos)
      << report;
  EXPECT_NE(report.find("missed retraces 2, presented 2"), std::string::npos) << report;
  EXPECT_NE(report.find("in the first 10 s: 699;"), std::string::npos) << report;
  EXPECT_NE(report.find("by 0.500 ms on average, 0.500 ms at most"), std::string::npos) << report;
  EXPECT_NE(report.find("max 42.804 ms"), std::string::npos)
      << report;  // three periods: two missed
  EXPECT_NE(report.find("drawn with window surface"), std::string::npos) << report;
  EXPECT_NE(report.find("no sound device"), std::string::npos) << report;
}

}  // namespace
}  // namespace host
