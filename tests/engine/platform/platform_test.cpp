// The platform file built here: traces name the throwing function, and the per-user
// folders belong to the app that asked.

#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tests/engine/sys/temp_folder.h"

namespace engine {

// Outside the anonymous namespace: only exported functions have names to trace.
[[gnu::noinline]] void throwingPlatformFunction();
void throwingPlatformFunction() { throw std::runtime_error("traced"); }

namespace {

TEST(PlatformTrace, TheLastThrowNamesTheFunctionThatThrew) {
    if (!platform::hasStackTraces()) GTEST_SKIP() << "this platform has no stack traces";
    try {
        throwingPlatformFunction();
    } catch (const std::exception&) {
    }
    EXPECT_NE(platform::lastThrowStackTrace().find("throwingPlatformFunction"), std::string::npos)
        << platform::lastThrowStackTrace();
    EXPECT_NE(platform::currentStackTrace(0).find("#0 "), std::string::npos);
}

TEST(PlatformFolders, PerUserFoldersAreNamedAfterTheApp) {
    testing::TempFolder home;
    const char* saved = std::getenv("XDG_DATA_HOME");
    std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    auto cache = platform::perUserFolder("some-app", "cache");
    if (saved) {
        ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(cache.lexically_normal(), home.path() / "some-app" / "cache" / "");
}

}  // namespace
}  // namespace engine
