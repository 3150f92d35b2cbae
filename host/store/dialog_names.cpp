#include "dialog_names.hpp"

#include "names.hpp"

namespace ulma::store {

std::string case_insensitive_pattern(std::string_view extension) {
  std::string out = "*.";
  for (char c : extension) {
    const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
    if (lower || upper) {
      const char l = lower ? c : static_cast<char>(c - 'A' + 'a');
      out += '[';
      out += l;
      out += static_cast<char>(l - 'a' + 'A');
      out += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      out += '[';  // a glob character taken literally
      out += c;
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// "Evening 2.0" has the extension "0", which no filter of ours offers: only one of the
// filter's own extensions (in any case, as the dialog's patterns match) counts as typed.
bool has_one_of(const std::string& name, const std::vector<std::string>& extensions) {
  const NameParts parts = split_name(name);
  if (!parts.has_extension) return false;
  for (const std::string& e : extensions) {
    if (ascii_iequals(parts.extension, e)) return true;
  }
  return false;
}

}  // namespace

SaveChoice with_filter_extension(const std::filesystem::path& chosen,
                                 const std::vector<std::string>& extensions) {
  if (extensions.empty() || extensions.front().empty()) return {chosen, false};
  const std::string name = chosen.filename().string();
  if (name.empty() || has_one_of(name, extensions)) return {chosen, false};
  const std::string extended = name + "." + extensions.front();
  std::filesystem::path out = chosen;
  out.replace_filename(extended);
  // The dialog asked about overwriting the name as typed, not the one we extend it to, so an
  // existing file under the extended name is never replaced unasked: take the next free name.
  auto taken = [](const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
  };
  bool renamed = false;
  for (int n = 2; taken(out) && n <= 9999; ++n) {
    out.replace_filename(numbered_name(extended, n));
    renamed = true;
  }
  return {out, renamed};
}

}  // namespace ulma::store
