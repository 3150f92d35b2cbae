/*
 * Builds the list of jobs that make the sounds, images, manifest and icons. A job pairs the names
 * of its outputs with a closure that produces them, and all_jobs only assembles these, leaving the
 * synthesis and drawing until run is called. Output names are spelled out twice, once with a root
 * prefix in the job and once as root and path in the closure, so a change to one has to be made in
 * the other.
 */
#include "jobs.hpp"

#include <cstdio>

#include "bank.hpp"
#include "images.hpp"
#include "rooms.hpp"

namespace ulma {
namespace {

constexpr float BANK_QUALITY = 0.6f;
constexpr float EXCERPT_QUALITY = 0.4f;
constexpr int ROOM_KBPS = 192;
constexpr int EXCERPT_KBPS = 160;

// Derives a stable stream number from the name. The mask keeps the low 31 bits, so the result is
// never negative as an int.
int serial_for(const std::string& name) { return static_cast<int>(fnv1a64(name) & 0x7fffffff); }

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Frames count from 0 in the code but from 1 on disk: index 0 gives frame_0001.webp and 59 gives
// frame_0060.webp.
std::string frame_name(int i) {
  char b[32];
  std::snprintf(b, sizeof b, "frame_%04d.webp", i + 1);
  return b;
}

}  // namespace

std::vector<Job> all_jobs() {
  std::vector<Job> jobs;
  for (const auto& s : bank_sounds()) {
    // Copied out of the entry so that the closure can hold its own stem and loop flag after this
    // function has returned.
    const std::string stem = s.stem;
    const bool loops = s.loop;
    // The cost is the sound's length in seconds, times six for stems with the prefix tested below:
    // 10 seconds of those weigh 60 instead of 10.
    jobs.push_back({"bank/" + stem,
                    {"assets:bank/" + stem + ".ogg", "assets:bank/" + stem + ".wav"},
                    [stem, loops] {
                      Audio a;
                      a.ch.push_back(make_sound(stem));
                      // The loop encoder may nudge the level; the WAV twin follows it.
                      Bytes ogg = loops ? ogg_loop_bytes(a, BANK_QUALITY, serial_for(stem), {stem})
                                        : ogg_bytes(a, BANK_QUALITY, serial_for(stem), {stem});
                      return std::vector<Output>{
                          {Root::Assets, "bank/" + stem + ".ogg", std::move(ogg)},
                          {Root::Assets, "bank/" + stem + ".wav", wav_bytes(a)}};
                    },
                    s.seconds * (stem.rfind("steinway", 0) == 0 ? 6 : 1)});
  }
  jobs.push_back({"bank/manifest",
                  {"assets:bank/manifest.json"},
                  [] {
                    return std::vector<Output>{
                        {Root::Assets, "bank/manifest.json", text_bytes(manifest_json())}};
                  },
                  0.1});
  for (const auto& id : room_ids())
    jobs.push_back({"chambers/" + id,
                    {"assets:chambers/" + id + ".mp3"},
                    [id] {
                      return std::vector<Output>{{Root::Assets, "chambers/" + id + ".mp3",
                                                  mp3_bytes(make_room(id), ROOM_KBPS)}};
                    },
                    8});
  // One job writes both formats, so the costly mix is made once and encoded twice. The serial
  // hashes the name with its folder, which keeps it apart from the plain stems hashed for the
  // bank.
  for (const auto& id : excerpt_ids())
    jobs.push_back({"listening/" + id,
                    {"assets:listening/" + id + ".mp3", "assets:listening/" + id + ".ogg"},
                    [id] {
                      Audio a = make_excerpt(id);
                      return std::vector<Output>{
                          {Root::Assets, "listening/" + id + ".mp3", mp3_bytes(a, EXCERPT_KBPS)},
                          {Root::Assets, "listening/" + id + ".ogg",
                           ogg_bytes(a, EXCERPT_QUALITY, serial_for("listening/" + id), {id})}};
                    },
                    120});
  for (int form = 1; form <= 2; ++form) {
    const std::string dir = form == 1 ? "specimen" : "specimen2";
    // Ten frames go into each job, so 60 frames make six jobs per form, and chunk 10 writes
    // frame_0011 to frame_0020. SPECIMEN_FRAMES must stay a multiple of ten, or the last job would
    // ask for frames past the end.
    for (int chunk = 0; chunk < SPECIMEN_FRAMES; chunk += 10) {
      // The closure starts out null and is filled in below, before the job joins the list.
      Job j{dir + "/" + std::to_string(chunk), {}, nullptr, 6};
      for (int i = chunk; i < chunk + 10; ++i)
        j.outputs.push_back("assets:" + dir + "/" + frame_name(i));
      // Captures by value because dir, form and chunk are gone or changed by the time this runs.
      j.run = [dir, form, chunk] {
        std::vector<Output> out;
        for (int i = chunk; i < chunk + 10; ++i)
          out.push_back({Root::Assets, dir + "/" + frame_name(i), specimen_frame(form, i)});
        return out;
      };
      jobs.push_back(std::move(j));
    }
  }
  jobs.push_back({"brand",
                  {"assets:brand/mark.svg", "assets:brand/hero-fallback.svg",
                   "assets:brand/ulma-cymatic-field.png"},
                  [] {
                    return std::vector<Output>{
                        {Root::Assets, "brand/mark.svg", text_bytes(mark_svg())},
                        {Root::Assets, "brand/hero-fallback.svg", text_bytes(hero_fallback_svg())},
                        {Root::Assets, "brand/ulma-cymatic-field.png", cymatic_png()}};
                  },
                  3});
  // The pages' icon: the window's own icon, drawn by the same code.
  jobs.push_back({"favicon",
                  {"assets:brand/favicon.png"},
                  [] {
                    return std::vector<Output>{
                        {Root::Assets, "brand/favicon.png", icon_png(32)}};
                  },
                  0.1});
  // Names come from product_names, so adding one there creates its job here, and product_png then
  // needs a branch for it.
  for (const auto& name : product_names())
    jobs.push_back({"product/" + name,
                    {"assets:product/" + name + ".png"},
                    [name] {
                      return std::vector<Output>{
                          {Root::Assets, "product/" + name + ".png", product_png(name)}};
                    },
                    1});
  // The one job that writes under Root::Icons. main drops it by the key "icons" when no icon
  // directory is given, so the key must not change on one side alone. The @2x file is drawn at 256
  // pixels, twice its nominal size.
  jobs.push_back(
      {"icons",
       {"icons:32x32.png", "icons:128x128.png", "icons:128x128@2x.png", "icons:icon-32.rgba"},
       [] {
         return std::vector<Output>{{Root::Icons, "32x32.png", icon_png(32)},
                                    {Root::Icons, "128x128.png", icon_png(128)},
                                    {Root::Icons, "128x128@2x.png", icon_png(256)},
                                    {Root::Icons, "icon-32.rgba", icon_rgba32()}};
       },
       0.2});
  return jobs;
}

}  // namespace ulma
