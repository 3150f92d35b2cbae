// What the native dialogs need from our filters, kept apart from the toolkit so it can be tested.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "../services.hpp"

namespace ulma::store {

// A glob that matches the extension in any letter case: "ulma" gives "*.[uU][lL][mM][aA]".
std::string case_insensitive_pattern(std::string_view extension);

// The Linux save dialog adds no extension: a chosen name whose extension is not one of the chosen
// filter's ("Evening 2.0", "my.notes", "take") takes the filter's first extension, numbered when a
// file already has that name (the dialog only asked about the name as typed). A name that ends in
// one of the filter's extensions, in any letter case, is kept as the operator typed it.
// `renamed` is true when a number had to be added.
SaveChoice with_filter_extension(const std::filesystem::path& chosen,
                                 const std::vector<std::string>& extensions);

}  // namespace ulma::store
