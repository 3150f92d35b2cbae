// File names for the document store: cleaning a proposed name, numbering a taken one, and the
// temporary sibling of an atomic write. Pure text functions; nothing here touches the disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ulma::store {

// A cleaned name is shortened past this many bytes of UTF-8.
inline constexpr std::size_t kNameShortenBytes = 120;
// Linux refuses a path component longer than this.
inline constexpr std::size_t kComponentMaxBytes = 255;
// The longest cleaned name that still leaves room for "-9999" and the temporary decoration.
inline constexpr std::size_t kCleanNameMaxBytes = kComponentMaxBytes - 25 - 5;
inline constexpr int kFirstNumber = 2;
inline constexpr int kLastNumber = 9999;

struct NameParts {
  std::string stem;
  std::string extension;  // without the dot
  bool has_extension = false;
};

// The extension is the text after the last "." unless that "." opens the name.
NameParts split_name(std::string_view name);

// Equal ignoring the case of ASCII letters, as extensions are compared.
bool ascii_iequals(std::string_view a, std::string_view b);

// Turns any proposed text into one safe, visible path component; never empty.
std::string sanitize_filename(std::string_view name);

// stem-n.ext, or stem-n without an extension.
std::string numbered_name(std::string_view cleaned, int n);

// Between the name and the stamp of a temporary file. Cleaning turns every ":" of a name into
// "-", so no file the store names can carry it: the start-up sweep removes only our own.
inline constexpr std::string_view kTemporaryMark = ":ulma-save:";

// "." + name + kTemporaryMark + nanoseconds + ".tmp", the name cut so the whole stays within
// 255 bytes.
std::string temporary_name(std::string_view file_name, std::uint64_t nanoseconds);

}  // namespace ulma::store
