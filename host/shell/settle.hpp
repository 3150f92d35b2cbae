// The close's wait for the website data store, as plain steps. The store answers a fetch once
// it has taken the requests made before it; what those wrote is safe once no write transaction
// is open. Two rounds, so a write that reached the store only just after the first fetch is
// waited for too.
#pragma once

namespace ulma {

inline constexpr int kSettleRounds = 2;

class StorageSettle {
 public:
  enum class Next { fetch, poll, done };

  explicit StorageSettle(int rounds = kSettleRounds) : rounds_(rounds) {}

  // A fetch has been answered, or a poll ran: `writing` is whether a write is still open.
  Next after(bool writing) {
    if (writing) return Next::poll;
    return --rounds_ > 0 ? Next::fetch : Next::done;
  }

 private:
  int rounds_;
};

}  // namespace ulma
