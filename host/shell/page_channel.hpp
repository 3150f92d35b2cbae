// The host end of the page's command channel (the page end is host/webext/page_channel.cpp).
#pragma once

#include <string>

#include "../lib.hpp"

namespace ulma {

// The bridge script as a function of its channel, with this window's constants (JSON, never raw
// text). The page channel in the web process calls it in our main frame only.
std::string bridge_source(const Flavour& f);

// The page channel lives beside the executable, in a folder of its own: WebKit loads every
// library of the folder it is given.
std::string page_channel_folder();

}  // namespace ulma
