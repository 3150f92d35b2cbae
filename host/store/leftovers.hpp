// Temporary files that a save killed between its write and its rename left behind.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace ulma::store {

// A save's temporary file must have been left alone this long before start-up removes it.
inline constexpr std::chrono::seconds kStaleTemporaryAge{60};

// Exactly the form `temporary_name` gives: "." + a non-empty UTF-8 name + the mark + the clock's
// nanoseconds (19 or 20 digits, or "0") + ".tmp".
// A user's own ".notes.2024.tmp" lacks the mark, which no name the store writes can hold.
bool is_temporary_name(std::string_view name);

// In `root` itself and in each shelf folder under it (not below), removes the regular files
// whose names are temporary names and that were last modified at least `min_age` before `now`.
// Links, folders and every other name stay. Answers how many files went; nothing here fails a start.
std::size_t remove_stale_temporaries(const std::filesystem::path& root,
                                     std::chrono::system_clock::time_point now,
                                     std::chrono::seconds min_age = kStaleTemporaryAge);

// Beside a document outside those folders (one opened or saved through a grant): removes the
// temporaries that the store's own saves of that one document name, by the same rule and age,
// from the folder that holds it (links followed, as a save follows them). Nothing else goes.
std::size_t remove_own_temporaries(const std::filesystem::path& document,
                                   std::chrono::system_clock::time_point now,
                                   std::chrono::seconds min_age = kStaleTemporaryAge);

}  // namespace ulma::store
