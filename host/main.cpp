// Entry point of both flavours and of the test build; the build picks the flavour.
#include "shell/app.hpp"

extern "C" const unsigned char ulma_asset_blob[];
extern "C" const unsigned char ulma_asset_blob_end[];

int main(int argc, char** argv) {
#if defined(ULMA_FLAVOUR_PLAYER)
  const ulma::Flavour& flavour = ulma::player_flavour();
#elif defined(ULMA_SELFTEST)
  // The test build never meets a running ULMA Studio on the bus, nor shares its web data.
  ulma::Flavour flavour = ulma::studio_flavour();
  flavour.application_id = "io.quietmere.UlmaStudio.SelfTest";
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
