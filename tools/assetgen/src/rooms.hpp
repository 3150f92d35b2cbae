// The four recorded-room textures used as chamber impulses, and the listening excerpts.
#pragma once
#include <string>
#include <vector>

#include "audio_io.hpp"

namespace ulma {

const std::vector<std::string>& room_ids();  // glass, deep, grain, shimmer
Audio make_room(const std::string& id);      // stereo, 6.5 s, starts at once and decays

const std::vector<std::string>& excerpt_ids();
Audio make_excerpt(const std::string& id);  // stereo mix of our own layers

}  // namespace ulma
