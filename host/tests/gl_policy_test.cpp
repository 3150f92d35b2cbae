// The view paints without compositing only where GL would be a software renderer, and never
// against the user's own WebKit choice.
#include "shell/gl_policy.hpp"

#include <gtest/gtest.h>

namespace ulma {
namespace {

TEST(GlPolicy, PaintsWithoutCompositingOnlyWithoutARealGpu) {
  struct Case {
    const char* software;
    bool gpu;
    bool override_;
    bool cpu;
  };
  const Case cases[] = {
      {"", true, false, false},  // a GPU: WebKit's own choice
      {"", false, false, true},  // no GPU device: the GL would be llvmpipe
      {"1", true, false, true},  // Mesa told to rasterise in software
      {"TRUE", true, false, true},
      {"yes", true, false, true},
      {"0", true, false, false},  // told not to: the GPU stays
      {"false", true, false, false},
      {"", false, true, false},  // WEBKIT_*_COMPOSITING_MODE set: the user's choice stands
      {"1", false, true, false},
  };
  for (const Case& c : cases) {
    const GlFacts f{c.software, c.gpu, c.override_};
    EXPECT_EQ(paint_without_compositing(f), c.cpu)
        << "software=" << c.software << " gpu=" << c.gpu << " override=" << c.override_;
  }
}

}  // namespace
}  // namespace ulma
