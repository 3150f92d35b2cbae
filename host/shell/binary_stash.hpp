// Binary answers waiting for the page to fetch them: a script-message reply cannot carry an
// ArrayBuffer, so the reply names a one-shot URL and the scheme handler serves the bytes once.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ulma {

class BinaryStash {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kKeep = std::chrono::seconds(120);  // bytes the page never came for

  // Stores the bytes and returns the id to put in the URL.
  std::string put(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    for (auto it = items_.begin(); it != items_.end();) {
      it = now - it->second.at > kKeep ? items_.erase(it) : std::next(it);
    }
    std::string id = fresh_id();
    items_.emplace(id, Item{std::move(bytes), now});
    return id;
  }

  // Hands the bytes over and forgets them.
  std::optional<std::vector<std::uint8_t>> take(const std::string& id) {
    std::lock_guard lock(mutex_);
    auto it = items_.find(id);
    if (it == items_.end()) return std::nullopt;
    auto bytes = std::move(it->second.bytes);
    items_.erase(it);
    return bytes;
  }

 private:
  struct Item {
    std::vector<std::uint8_t> bytes;
    Clock::time_point at;
  };
  std::string fresh_id() {
    static const char* digits = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
      std::uint32_t v = random_();
      for (int k = 0; k < 8; ++k, v >>= 4) id.push_back(digits[v & 15]);
    }
    return id;
  }
  std::mutex mutex_;
  std::map<std::string, Item> items_;
  std::random_device random_;
};

}  // namespace ulma
