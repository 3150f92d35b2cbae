/*
 * Checks the asset bank through its manifest, its job list, one rendered sound and two pieces of
 * image output. Expected totals are written out as numbers, so adding or removing a layer, sound
 * or image means changing them here too.
 */
#include "bank.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "images.hpp"
#include "jobs.hpp"

using namespace ulma;

TEST(Bank, ManifestHoldsTheThirtyNineLayersInOrder) {
  const auto m = nlohmann::json::parse(manifest_json());
  ASSERT_EQ(m["layers"].size(), 39u);
  EXPECT_EQ(m["layers"][0]["id"], "pink-soft");
  EXPECT_EQ(m["layers"][38]["file"], "steinway_c5.ogg");
  int played = 0;
  std::set<std::string> groups;
  for (const auto& l : m["layers"]) {
    // role may be absent from a layer; the empty default then counts it as not played instead of
    // throwing.
    played += l.value("role", "") == "played";
    groups.insert(l["group"].get<std::string>());
    EXPECT_NE(l["origin"].get<std::string>().find("synthesised"), std::string::npos);
  }
  EXPECT_EQ(played, 4);
  EXPECT_EQ(groups.size(), 7u);
}

TEST(Bank, FortyThreeStemsEachWithAnOggAndAWav) {
  EXPECT_EQ(bank_sounds().size(), 43u);
  std::set<std::string> files;
  // insert reports false for a path already in the set, so two outputs with the same path fail
  // here and the path is printed.
  for (const auto& j : all_jobs())
    for (const auto& o : j.outputs) EXPECT_TRUE(files.insert(o).second) << o;
  int ogg = 0, wav = 0, webp = 0;
  for (const auto& f : files) {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (f.rfind("assets:bank/", 0) == 0 && f.ends_with(".ogg")) ++ogg;
    if (f.rfind("assets:bank/", 0) == 0 && f.ends_with(".wav")) ++wav;
    if (f.ends_with(".webp")) ++webp;
  }
  EXPECT_EQ(ogg, 43);
  EXPECT_EQ(wav, 43);
  EXPECT_EQ(webp, 120);
  EXPECT_TRUE(files.count("assets:chambers/shimmer.mp3"));
  EXPECT_TRUE(files.count("assets:brand/ulma-cymatic-field.png"));
}

TEST(Bank, NoiseLayerLoopsWithoutASeam) {
  const Signal x = make_sound("brown_noise_smoothed");
  ASSERT_EQ(x.size(), static_cast<size_t>(20 * SR));
  // Finds the largest step between neighbouring samples. When the sound repeats, the last sample
  // is followed by the first, so that jump must be no larger than a step already heard inside.
  double inner = 0;
  for (size_t i = 1; i < x.size(); ++i)
    inner = std::max(inner, static_cast<double>(std::fabs(x[i] - x[i - 1])));
  EXPECT_LE(std::fabs(x.front() - x.back()), inner);
  EXPECT_LT(peak(x), 1.0);
}

TEST(Bank, UnknownStemThrows) { EXPECT_THROW(make_sound("nope"), std::invalid_argument); }

TEST(Images, MarkPathHasTwelvePointsPerLobe) {
  const std::string d = mark_path_data();
  size_t lines = 0;
  for (char c : d) lines += c == 'L';
  // Eight lobes and six lobes at 12 points each give 96 + 72 = 168 line commands.
  EXPECT_EQ(lines, 12u * 8 + 12u * 6);
  EXPECT_EQ(d.substr(0, 12), "M22.67 12.00");  // 9.2 × 1.16 + 12
}

TEST(Images, IconIsThirtyTwoSquareWithClearCorners) {
  const Bytes px = icon_rgba32();
  // 32 × 32 pixels at 4 bytes each; the assert guards the indexing below.
  ASSERT_EQ(px.size(), 4096u);
  EXPECT_EQ(px[3], 0);                         // corner transparent
  // Rows are stored one after another, so pixel (16, 16) starts at byte 528 * 4 = 2112 and its
  // alpha is byte 2115.
  EXPECT_EQ(px[(16 * 32 + 16) * 4 + 3], 255);  // centre dot opaque
}
