/*
 * Converts in-memory audio to WAV, Ogg Vorbis and MP3 byte buffers, and decodes Ogg back to
 * samples. The encoders read one float vector per channel and take the sample rate from the shared
 * SR constant. For looped Ogg, ogg_loop_bytes drives the rest: it encodes at slightly different
 * levels, decodes each result, measures the jump at the loop point and keeps the encoding with the
 * smallest. Encoder and decoder failures surface as std::runtime_error.
 */
#include "audio_io.hpp"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace ulma {

// Clamps before scaling, so overshoot saturates instead of wrapping. Scaling by 32767 keeps the
// range symmetric: -1.0 gives -32767, and -32768 is not produced. Halves round away from zero, so
// 0.5 becomes 16383.5 and then 16384.
int16_t to_pcm16(float v) {
  const double s = std::clamp(static_cast<double>(v), -1.0, 1.0) * 32767.0;
  return static_cast<int16_t>(std::lround(s));
}

namespace {
// Shifting out the low byte first gives the little-endian order RIFF needs, whatever the host's
// byte order.
void put_u32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}
void put_u16(Bytes& b, uint16_t v) {
  b.push_back(v & 0xff);
  b.push_back(v >> 8);
}
// A four-character tag, byte by byte: a range insert into the empty vector trips a false
// -Wstringop-overflow in GCC 12.
void put_str(Bytes& b, const char* s) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(s[i]));
}
}  // namespace

Bytes wav_bytes(const Audio& a) {
  const uint16_t ch = static_cast<uint16_t>(a.ch.size());
  const uint32_t data = static_cast<uint32_t>(a.frames() * ch * 2);
  Bytes b;
  b.reserve(44 + data);
  put_str(b, "RIFF");
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk, 8 of the
  // data chunk's header, then the samples. For 100 stereo frames, data is 400, this field is 436
  // and the file is 444 bytes.
  put_u32(b, 36 + data);
  put_str(b, "WAVE");
  put_str(b, "fmt ");
  put_u32(b, 16);
  put_u16(b, 1);
  put_u16(b, ch);
  put_u32(b, SR);
  put_u32(b, SR * ch * 2);
  put_u16(b, ch * 2);
  put_u16(b, 16);
  put_str(b, "data");
  put_u32(b, data);
  for (size_t i = 0; i < a.frames(); ++i)
    for (const auto& c : a.ch) put_u16(b, static_cast<uint16_t>(to_pcm16(c[i])));
  return b;
}

namespace {
// At most one short packet, so decoders that trim only within the last packet still trim it all.
constexpr size_t LOOP_CONTEXT = 64;

// Sets the last page's granule position to `frames` and re-signs it.
void trim_last_page(Bytes& out, size_t last_page, size_t prev_granule, uint64_t frames) {
  // The end may only move back within the last page. A value below the previous page's granule
  // would make positions run backwards.
  if (prev_granule > frames) throw std::runtime_error("Ogg end trim would cross a page");
  uint8_t* h = out.data() + last_page;
  for (int i = 0; i < 8; ++i) h[6 + i] = static_cast<uint8_t>(frames >> (8 * i));
  ogg_page og;
  og.header = h;
  // An Ogg page header is 27 fixed bytes plus one per segment, and byte 26 holds the segment
  // count.
  og.header_len = 27 + h[26];
  og.body = h + og.header_len;
  og.body_len = static_cast<long>(out.size() - last_page) - og.header_len;
  // The page checksum covers the header too, so the new granule position would make decoders
  // reject the page without this.
  ogg_page_checksum_set(&og);
}
}  // namespace

Bytes ogg_bytes(const Audio& in, float quality, int serial, const Tags& tags, bool loop) {
  Audio a = in;
  const size_t frames = in.frames();
  // Follows the audio with its own beginning, so the coder sees the signal continue across the
  // seam rather than stop. The modulo wraps inputs shorter than the context, so a loop must have
  // at least one frame.
  if (loop)
    for (auto& c : a.ch)
      for (size_t i = 0; i < LOOP_CONTEXT; ++i) c.push_back(c[i % frames]);
  const int ch = static_cast<int>(a.ch.size());
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, ch, SR, quality) != 0) {
    vorbis_info_clear(&vi);
    throw std::runtime_error("vorbis encoder refused its settings");
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  if (!tags.title.empty()) vorbis_comment_add_tag(&vc, "TITLE", tags.title.c_str());
  vorbis_comment_add_tag(&vc, "ARTIST", "ULMA");
  vorbis_comment_add_tag(&vc, "COMMENT", tags.comment.c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  Bytes out;
  ogg_page og;
  size_t last_page = 0, prev_granule = 0, last_granule = 0;
  // Remembers where the newest page starts and where the page before it ended, which
  // trim_last_page needs. A granule position of -1 marks a page on which no packet ends, and is
  // stored as 0.
  auto emit = [&](const ogg_page& p) {
    prev_granule = last_granule;
    last_granule = static_cast<size_t>(std::max<ogg_int64_t>(0, ogg_page_granulepos(&p)));
    last_page = out.size();
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  {
    ogg_packet h, hc, hb;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hb);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    // Flushing after the three headers makes the audio start on a fresh page, as Vorbis in Ogg
    // requires.
    ogg_stream_packetin(&os, &hb);
    while (ogg_stream_flush(&os, &og) != 0) emit(og);
  }
  const size_t block = 1024;
  size_t pos = 0;
  bool eos = false;
  while (!eos) {
    const size_t n = std::min(block, a.frames() - pos);
    if (n == 0) {
      // Writing zero samples tells the encoder that the input has ended, so it releases its
      // remaining blocks and marks the last packet.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (int c = 0; c < ch; ++c) std::memcpy(buf[c], a.ch[c].data() + pos, n * sizeof(float));
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      // With 10000 frames the looped input is 10064 long, and pos goes from 9216 to 10064. Only
      // the latter is within 128 of the end, so the flush runs there, before the block just
      // submitted is analysed.
      pos += n;
      // Close a page well before the end so the trimmed tail lies within the last page.
      if (loop && pos + 2 * LOOP_CONTEXT >= a.frames() &&
          pos + 2 * LOOP_CONTEXT < a.frames() + block)
        while (ogg_stream_flush(&os, &og) != 0) emit(og);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          emit(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // Once the input is spent, drains what the stream still holds and ends the loop even if no
    // page carried the end mark.
    if (n == 0 && !eos) {
      while (ogg_stream_flush(&os, &og) != 0) {
        emit(og);
        if (ogg_page_eos(&og)) eos = true;
      }
      eos = true;
    }
  }
  // Declares the original length, so decoders drop the 64 context samples.
  if (loop) trim_last_page(out, last_page, prev_granule, frames);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

Bytes mp3_bytes(const Audio& a, int kbps) {
  lame_global_flags* gf = lame_init();
  if (!gf) throw std::runtime_error("lame_init failed");
  const int ch = static_cast<int>(a.ch.size());
  lame_set_in_samplerate(gf, SR);
  lame_set_out_samplerate(gf, SR);
  lame_set_num_channels(gf, ch);
  lame_set_mode(gf, ch == 1 ? MONO : JOINT_STEREO);
  lame_set_VBR(gf, vbr_off);
  lame_set_brate(gf, kbps);
  lame_set_quality(gf, 2);
  lame_set_bWriteVbrTag(gf, 1);
  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    throw std::runtime_error("lame refused its settings");
  }
  Bytes out;
  const size_t block = 4608;
  // LAME's worst case is 1.25 times the samples plus 7200 bytes, here 12960. The rest is headroom,
  // and the same buffer also serves the flush and the tag frame.
  std::vector<uint8_t> buf(block * 5 / 4 + 7200 + 16384);
  // For mono this points at channel 0 again, so the pointer arithmetic below stays valid.
  const float* right = a.ch[ch > 1 ? 1 : 0].data();
  for (size_t pos = 0; pos < a.frames(); pos += block) {
    const int n = static_cast<int>(std::min(block, a.frames() - pos));
    const int got = lame_encode_buffer_ieee_float(gf, a.ch[0].data() + pos, right + pos, n,
                                                  buf.data(), static_cast<int>(buf.size()));
    if (got < 0) {
      lame_close(gf);
      throw std::runtime_error("lame encode failed");
    }
    out.insert(out.end(), buf.begin(), buf.begin() + got);
  }
  const int got = lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size()));
  if (got > 0) out.insert(out.end(), buf.begin(), buf.begin() + got);
  // The first frame was reserved for the Info tag; fill it in now that the length is known.
  const size_t tag = lame_get_lametag_frame(gf, buf.data(), buf.size());
  // Overwrites the reserved frame in place, so later frames do not move. A zero size means there
  // is no tag, and the output stays as it is.
  if (tag > 0 && tag <= out.size()) std::memcpy(out.data(), buf.data(), tag);
  lame_close(gf);
  return out;
}

namespace {
struct MemFile {
  const Bytes* b;
  size_t pos;
};
// Follows fread: returns whole items read, and zero at the end of the buffer, which vorbisfile
// takes as end of stream.
size_t mem_read(void* ptr, size_t size, size_t n, void* src) {
  auto* m = static_cast<MemFile*>(src);
  const size_t len = std::min(size * n, m->b->size() - m->pos);
  std::memcpy(ptr, m->b->data() + m->pos, len);
  m->pos += len;
  return size ? len / size : 0;
}
}  // namespace

Audio ogg_decode(const Bytes& ogg) {
  MemFile m{&ogg, 0};
  OggVorbis_File vf;
  // Without a seek callback the stream is read strictly forwards. There is no close callback
  // because the bytes still belong to the caller.
  ov_callbacks cb{mem_read, nullptr, nullptr, nullptr};
  if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0)
    throw std::runtime_error("not an Ogg Vorbis stream");
  const int ch = ov_info(&vf, -1)->channels;
  Audio a;
  a.ch.assign(ch, {});
  for (;;) {
    float** pcm;
    int section;
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    // Zero is the end of the stream and a negative value an error. Both stop decoding, and the
    // samples gathered so far are returned.
    if (n <= 0) break;
    for (int c = 0; c < ch; ++c) a.ch[c].insert(a.ch[c].end(), pcm[c], pcm[c] + n);
  }
  ov_clear(&vf);
  return a;
}

// Compares the step from the last frame back to the first with the largest step inside the loop,
// and returns the worst channel. For 0, 0.1, 0.2, 0.1 both are 0.1, so the ratio is 1: the seam is
// no rougher than the signal itself.
double seam_ratio(const Audio& a, size_t frames) {
  double worst = 0;
  for (const auto& c : a.ch) {
    // A decode that came out too short scores worse than a plausible seam, yet below the caller's
    // starting 1e18, so a first attempt is still kept.
    if (c.size() < frames || frames < 2) return 1e9;
    // The tiny floor avoids dividing by zero on a constant channel, which then scores 0.
    double inner = 1e-12;
    for (size_t i = 1; i < frames; ++i)
      inner = std::max(inner, static_cast<double>(std::fabs(c[i] - c[i - 1])));
    worst = std::max(worst, std::fabs(c[frames - 1] - c[0]) / inner);
  }
  return worst;
}

// Changes the caller's audio too: it ends up at the gain of the chosen encoding, so both keep the
// same level.
Bytes ogg_loop_bytes(Audio& a, float quality, int serial, const Tags& tags) {
  const size_t n = a.frames();
  Bytes best;
  double best_ratio = 1e18, best_gain = 1;
  for (int attempt = 0; attempt < 16; ++attempt) {
    // A level change of a few thousandths of a decibel reshuffles the coder's rounding.
    const double gain = 1.0 - 2e-4 * attempt;
    // Each attempt starts from the untouched input, so gains do not compound; the last one uses
    // 0.997.
    Audio r = a;
    for (auto& c : r.ch) scale(c, gain);
    Bytes b = ogg_bytes(r, quality, serial, tags, true);
    const double ratio = seam_ratio(ogg_decode(b), n);
    // The strict comparison keeps the earlier attempt on a tie, the one nearest the original
    // level.
    if (ratio < best_ratio) {
      best_ratio = ratio;
      best = std::move(b);
      best_gain = gain;
    }
    if (best_ratio < 0.25) break;  // a margin below the largest inner step, for other decoders
  }
  for (auto& c : a.ch) scale(c, best_gain);
  // If no attempt gets below 0.25, this is still the best of the sixteen.
  return best;
}

}  // namespace ulma
