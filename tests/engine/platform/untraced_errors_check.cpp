// The error reporter on a platform without a trace facility: built from the engine's
// error and log sources with platform/trace_none.cpp in place of the system's trace
// file, so that such a port keeps building and still reports every error.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/errors.h"
#include "engine/platform/platform.h"

namespace engine {
namespace {

TEST(UntracedPlatform, ReportsErrorsWithTheirMessageAndNoTrace) {
    EXPECT_FALSE(platform::hasStackTraces());
    UnhandledErrors errors;
    std::vector<UnhandledError> seen;
    errors.addListener([&](const UnhandledError& e) {
        seen.push_back(e);
        return true;
    });
    errors.guard("frame", [] { throw std::runtime_error("boom"); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, "boom");
    EXPECT_EQ(seen[0].where, "frame");
    EXPECT_EQ(seen[0].stackTrace, "");
    EXPECT_EQ(currentStackTrace(), "");
}

}  // namespace
}  // namespace engine
