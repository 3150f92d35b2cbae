// What the window does when its web process ends, as a plain decision. During a close (one
// SIGTERM to the process group ends it while the host asks it to close) the close finishes at
// once; otherwise the page comes back, once: a page that ends again at once waits for the
// operator's RELOAD.
#pragma once

#include <chrono>
#include <optional>

namespace ulma {

// A page that ends again this soon after it was brought back (and loaded) is not brought back
// again on its own.
inline constexpr auto kCrashAgain = std::chrono::seconds(15);  // counted from the page's load

enum class WhenGone {
  nothing,       // the process is already ending without the page
  finish_close,  // the page had agreed to close: its close ends now
  close_window,  // a close was asked and not yet answered: the window goes now
  reload,        // told, and the page is brought back
  offer_reload,  // told, and RELOAD is offered instead
};

struct GoneFacts {
  using Time = std::chrono::steady_clock::time_point;
  bool ending = false;
  bool close_settling = false;
  bool close_asked = false;
  std::optional<Time> brought_back;  // when the page was last brought back
  std::optional<Time> loaded;        // when the page last finished loading
  Time now;
};

inline WhenGone when_gone(const GoneFacts& f) {
  if (f.ending) return WhenGone::nothing;
  if (f.close_settling) return WhenGone::finish_close;
  if (f.close_asked) return WhenGone::close_window;
  // Again "at once": the page brought back had not finished loading, or had only just.
  if (f.brought_back &&
      (!f.loaded || *f.loaded < *f.brought_back || f.now - *f.loaded < kCrashAgain))
    return WhenGone::offer_reload;
  return WhenGone::reload;
}

}  // namespace ulma
