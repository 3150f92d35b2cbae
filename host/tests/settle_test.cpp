// The close's wait for the website data store, against a store that takes its requests in
// order, one a step, and keeps each write's transaction open a few steps after taking it.
#include "shell/settle.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace ulma {
namespace {

struct Outcome {
  bool done = false;
  int committed = 0;  // writes committed when the close went on
  int fetches = 0;
};

// `queued` is what reached the store before the close asked it anything ('w' a page write,
// 'f' the first fetch); `after_first` is what reached it just after the first fetch.
Outcome run(const std::string& queued, const std::string& after_first, int write_steps) {
  std::deque<char> inbox(queued.begin(), queued.end());
  StorageSettle settle;
  Outcome out;
  int open = 0;  // steps the open write still needs
  bool polling = false, first = true;
  for (int step = 0; step < 1000 && !out.done; ++step) {
    if (open > 0 && --open == 0) ++out.committed;
    std::vector<StorageSettle::Next> next;
    if (!inbox.empty() && open == 0) {
      const char msg = inbox.front();
      inbox.pop_front();
      if (msg == 'w') {
        open = write_steps;
      } else {
        ++out.fetches;
        if (first) inbox.insert(inbox.end(), after_first.begin(), after_first.end());
        first = false;
        next.push_back(settle.after(open > 0));
      }
    } else if (polling) {
      next.push_back(settle.after(open > 0));
    }
    for (StorageSettle::Next n : next) {
      polling = n == StorageSettle::Next::poll;
      if (n == StorageSettle::Next::fetch) inbox.push_back('f');
      if (n == StorageSettle::Next::done) out.done = true;
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string queued, after_first;
  int writes;
};

TEST(StorageSettle, GoesOnOnlyOnceEveryWriteBesideTheCloseHasCommitted) {
  const std::vector<Case> cases{
      {"nothing written", "f", "", 0},
      {"a write before the first fetch", "wf", "", 1},
      {"a write just after the first fetch", "f", "w", 1},
      {"writes on both sides of the first fetch", "wwf", "w", 3},
  };
  for (const Case& c : cases) {
    for (int steps : {1, 5}) {
      const Outcome out = run(c.queued, c.after_first, steps);
      EXPECT_TRUE(out.done) << c.name;
      EXPECT_EQ(out.committed, c.writes) << c.name << ", writes open " << steps << " steps";
      EXPECT_EQ(out.fetches, kSettleRounds) << c.name;
    }
  }
}

// A write still open when a fetch is answered is polled for, not taken as done.
TEST(StorageSettle, PollsWhileAWriteIsOpen) {
  StorageSettle settle;
  EXPECT_EQ(settle.after(true), StorageSettle::Next::poll);
  EXPECT_EQ(settle.after(true), StorageSettle::Next::poll);
  EXPECT_EQ(settle.after(false), StorageSettle::Next::fetch);
  EXPECT_EQ(settle.after(true), StorageSettle::Next::poll);
  EXPECT_EQ(settle.after(false), StorageSettle::Next::done);
}

}  // namespace
}  // namespace ulma
