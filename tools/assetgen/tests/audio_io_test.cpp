/*
 * Encodes generated sine tones to WAV, Ogg and MP3 in memory and checks the bytes directly,
 * without decoding them. Small helpers build the tone and read header fields at fixed offsets. The
 * two lossy formats are encoded twice, because equal input must give equal bytes.
 */
#include "audio_io.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace ulma;

namespace {
// Channel c carries 440 * (c + 1) Hz, so a stereo tone has 440 and 880 Hz and its channels can be
// told apart.
Audio tone(size_t n, int channels) {
  Audio a;
  for (int c = 0; c < channels; ++c) {
    Signal s(n);
    for (size_t i = 0; i < n; ++i)
      s[i] = static_cast<float>(0.5 * std::sin(TAU * 440 * (c + 1) * static_cast<double>(i) / SR));
    a.ch.push_back(s);
  }
  return a;
}
// Copies instead of casting because offsets such as 14 are not aligned for a uint32_t. The value
// is read in host byte order, and at + 4 must not pass the end.
uint32_t u32(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
}  // namespace

TEST(Wav, HeaderAndSamples) {
  Audio a = tone(480, 2);
  Bytes b = wav_bytes(a);
  // 480 frames of two 2-byte samples are 1920 bytes after the 44-byte header. The assert stops the
  // test before the fixed offsets are read.
  ASSERT_EQ(b.size(), 44u + 480 * 4);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(u32(b, 24), static_cast<uint32_t>(SR));
  EXPECT_EQ(u32(b, 40), 480u * 4);
  int16_t s;
  // Frame 10 starts at 44 + 40 = 84, and channel 0 comes first within it.
  std::memcpy(&s, b.data() + 44 + 4 * 10, 2);
  EXPECT_EQ(s, to_pcm16(a.ch[0][10]));
}

TEST(Pcm16, RoundsAndClips) {
  EXPECT_EQ(to_pcm16(2.0f), 32767);
  // The scale is symmetric, so the lowest result is -32767 and not -32768.
  EXPECT_EQ(to_pcm16(-2.0f), -32767);
  EXPECT_EQ(to_pcm16(0.0f), 0);
}

uint64_t last_granule(const Bytes& x) {
  size_t last = 0;
  // Scans the whole buffer and keeps the last match; the 8-byte granule position sits 6 bytes into
  // that page.
  for (size_t i = 0; i + 4 < x.size(); ++i)
    if (std::memcmp(&x[i], "OggS", 4) == 0) last = i;
  uint64_t gp;
  std::memcpy(&gp, x.data() + last + 6, 8);
  return gp;
}

TEST(Ogg, SameInputSameBytesAndTheGivenSerial) {
  Audio a = tone(SR, 1);
  for (bool loop : {false, true}) {
    Bytes x = ogg_bytes(a, 0.3f, 12345, {"t"}, loop), y = ogg_bytes(a, 0.3f, 12345, {"t"}, loop);
    EXPECT_EQ(x, y);
    ASSERT_GT(x.size(), 64u);
    EXPECT_EQ(std::string(x.begin(), x.begin() + 4), "OggS");
    EXPECT_EQ(u32(x, 14), 12345u);  // bitstream serial of the first page
    // The last page's granule position is the exact frame count, also when the loop's start
    // was encoded again past its end.
    EXPECT_EQ(last_granule(x), static_cast<uint64_t>(SR)) << loop;
  }
}

TEST(Mp3, FramesWithInfoTagAndStableBytes) {
  Audio a = tone(SR, 2);
  Bytes x = mp3_bytes(a, 160), y = mp3_bytes(a, 160);
  EXPECT_EQ(x, y);
  ASSERT_GT(x.size(), 1000u);
  EXPECT_EQ(x[0], 0xff);
  // With the 0xff before it, these three set bits complete the 11-bit MPEG frame sync.
  EXPECT_EQ(x[1] & 0xe0, 0xe0);
  const std::string head(x.begin(), x.begin() + 200);
  EXPECT_NE(head.find("Info"), std::string::npos);
}
