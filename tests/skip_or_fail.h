#pragma once
// Skipping a test that cannot run here, except where every test must run.
//
//   if (!MountNamespaceAvailable()) BRELLIX_SKIP_OR_FAIL("no mount namespace available");
//
// The test script in CI mode sets BRELLIX_NO_SKIPS=1: there a skip would hide
// a test that never ran, so it fails instead. A developer's machine may skip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace brellix::testing {

inline bool SkipsAllowed() {
  const char* noSkips = std::getenv("BRELLIX_NO_SKIPS");
  return noSkips == nullptr || std::string_view(noSkips) != "1";
}

}  // namespace brellix::testing

#define BRELLIX_SKIP_OR_FAIL(why)                                                        \
  do {                                                                                   \
    if (::brellix::testing::SkipsAllowed()) GTEST_SKIP() << (why);                       \
    FAIL() << (why) << " (BRELLIX_NO_SKIPS=1: this test must run here, not be skipped)"; \
  } while (false)
