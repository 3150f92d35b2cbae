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

std::filesystem::path with_filter_extension(const std::filesystem::path& chosen,
                                            const std::vector<std::string>& extensions) {
  if (extensions.empty() || extensions.front().empty()) return chosen;
  const std::string name = chosen.filename().string();
  if (name.empty() || split_name(name).has_extension) return chosen;
  std::filesystem::path out = chosen;
  out.replace_filename(name + "." + extensions.front());
  return out;
}

}  // namespace ulma::store
