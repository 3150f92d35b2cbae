// What the window does when its web process ends: during a close the close ends at once (never
// a reload, never the close's grace); otherwise the page comes back once, and a page that ends
// again at once is left for the operator's RELOAD.
#include "shell/web_process_end.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ulma {
namespace {

using namespace std::chrono_literals;

TEST(WhenGone, DecidesByTheCloseAndByHowSoonThePageEndedAgain) {
  const GoneFacts::Time t0{};
  const auto at = [&](auto d) { return std::optional<GoneFacts::Time>(t0 + d); };
  const std::optional<GoneFacts::Time> never;
  // ending, settling, asked: the close's state; then when the page came back and loaded, and now.
  const auto facts = [](bool ending, bool settling, bool asked, std::optional<GoneFacts::Time> back,
                        std::optional<GoneFacts::Time> loaded, GoneFacts::Time now) {
    GoneFacts f;
    f.ending = ending;
    f.close_settling = settling;
    f.close_asked = asked;
    f.brought_back = back;
    f.loaded = loaded;
    f.now = now;
    return f;
  };
  struct Case {
    const char* name;
    GoneFacts facts;
    WhenGone want;
  };
  const std::vector<Case> cases{
      {"a first crash", facts(false, false, false, never, never, t0 + 100s), WhenGone::reload},
      {"a crash long after the loaded page came back",
       facts(false, false, false, at(0s), at(1s), t0 + 1s + kCrashAgain + 1s), WhenGone::reload},
      {"a crash soon after the page came back and loaded",
       facts(false, false, false, at(0s), at(1s), t0 + 2s), WhenGone::offer_reload},
      {"a crash before the page brought back had loaded",
       facts(false, false, false, at(0s), never, t0 + 60s), WhenGone::offer_reload},
      {"a crash long after an earlier load, before the page brought back loaded",
       facts(false, false, false, at(100s), at(1s), t0 + 200s), WhenGone::offer_reload},
      {"while a close waits for the page's answer",
       facts(false, false, true, at(0s), at(0s), t0 + 1s), WhenGone::close_window},
      {"while the agreed close settles", facts(false, true, true, never, never, t0 + 1s),
       WhenGone::finish_close},
      {"while the process ends without the page", facts(true, true, true, never, never, t0 + 1s),
       WhenGone::nothing},
  };
  for (const Case& c : cases) EXPECT_EQ(when_gone(c.facts), c.want) << c.name;
}

}  // namespace
}  // namespace ulma
