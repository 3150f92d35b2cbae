// Encoders for the shipped formats: 16-bit WAV, Ogg Vorbis with a fixed stream serial, MP3 (LAME).
// Same samples in, same bytes out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dsp.hpp"

namespace ulma {

using Bytes = std::vector<uint8_t>;

struct Audio {
  std::vector<Signal> ch;  // one Signal per channel, equal lengths
  size_t frames() const { return ch.empty() ? 0 : ch[0].size(); }
};

struct Tags {
  std::string title;
  std::string comment = "synthesised · ULMA";
};

Bytes wav_bytes(const Audio& a);
// quality −0.1..1 (libvorbisenc VBR); serial fixed per file so builds are byte-identical.
// With `loop`, the loop's start is encoded again past its end and trimmed off through the last
// page's granule position, so the coder's edge error falls outside the loop and the join stays
// clean.
Bytes ogg_bytes(const Audio& a, float quality, int serial, const Tags& tags, bool loop = false);
// Decodes an Ogg Vorbis file from memory (for checking our own encodes).
Audio ogg_decode(const Bytes& ogg);

// The join of a loop over its first `frames` samples: |last − first| / the largest step inside.
double seam_ratio(const Audio& a, size_t frames);

// Encodes a loop, nudging its level by a few thousandths of a decibel until the decoded join is
// clean; `a` is scaled in place to match the returned bytes.
Bytes ogg_loop_bytes(Audio& a, float quality, int serial, const Tags& tags);

// Constant bit rate with the LAME/Info frame, so decoders trim the encoder delay.
Bytes mp3_bytes(const Audio& a, int kbps);

// Samples as the 16-bit files hold them (round to nearest, clipped).
int16_t to_pcm16(float v);

}  // namespace ulma
