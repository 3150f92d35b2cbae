// Entry point of both flavours and of the test build; the build picks the flavour.
#include "shell/app.hpp"

extern "C" const unsigned char ulma_asset_blob[];
extern "C" const unsigned char ulma_asset_blob_end[];

int main(int argc, char** argv) {
#if defined(ULMA_SELFTEST)
  // The test builds never meet a running instance on the bus, nor share its web data.
#if defined(ULMA_FLAVOUR_PLAYER)
  ulma::Flavour flavour = ulma::player_flavour();
  flavour.application_id = "io.quietmere.VaskPlayer.SelfTest";
#else
  ulma::Flavour flavour = ulma::studio_flavour();
  flavour.application_id = "io.quietmere.UlmaStudio.SelfTest";
#endif
#elif defined(ULMA_FLAVOUR_PLAYER)
  const ulma::Flavour& flavour = ulma::player_flavour();
#else
  const ulma::Flavour& flavour = ulma::studio_flavour();
#endif
  ulma::AppOptions options;
  options.flavour = &flavour;
  options.asset_blob = std::span<const std::uint8_t>(
      ulma_asset_blob, static_cast<std::size_t>(ulma_asset_blob_end - ulma_asset_blob));
#if defined(ULMA_SELFTEST)
  options.selftest = true;
#endif
  return ulma::run_app(options, argc, argv);
}
