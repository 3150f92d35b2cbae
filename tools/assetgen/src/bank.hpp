// The sound bank: the 39 field-library layers of the manifest, the four struck takes, and the
// generator behind every file stem.
#pragma once
#include <string>
#include <vector>

#include "dsp.hpp"

namespace ulma {

struct Layer {
  std::string id, file, label, group, origin, note, role;
};

// Manifest order.
const std::vector<Layer>& bank_layers();

struct Sound {
  std::string stem;  // file stem under assets/bank/
  double seconds;    // encoded length; loops are exactly this long
  bool loop;         // sustained layer (seamless) or one-shot take
};

// All 43 Ogg stems: the layers' files, then the struck Prophet takes.
const std::vector<Sound>& bank_sounds();
const Sound* find_sound(const std::string& stem);

// Synthesises one stem as a mono signal at SR (throws on an unknown stem).
Signal make_sound(const std::string& stem);

// The generators, by family.
Signal noise_sound(const std::string& stem, size_t n);
Signal nature_sound(const std::string& stem, size_t n);
Signal space_sound(const std::string& stem, size_t n);
Signal prophet_pad(const std::string& stem, double hz, size_t n, bool second_model);
Signal prophet_air(size_t n);
Signal prophet_strike(const std::string& stem, double hz, size_t n);
Signal piano_note(const std::string& stem, double hz, size_t n);

std::string manifest_json();

}  // namespace ulma
