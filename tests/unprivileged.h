#pragma once
// Runs a part of a test as an ordinary user. Permission tests (read-only folders,
// unreadable files) mean nothing to root, who reads and writes everything, and CI
// runs as root: there the part runs in a forked child that first hands `folder` to
// the user "nobody" and then becomes that user.

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace test_privileges {

/// Runs `part` with ordinary permissions on `folder` and everything in it. Failures
/// inside a child are printed there and fail the test here.
inline void asOrdinaryUser(const std::filesystem::path& folder, const std::function<void()>& part) {
    if (::geteuid() != 0) {
        part();
        return;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "running as root and there is no user 'nobody' to drop to";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        std::error_code ignored;
        ::lchown(folder.c_str(), uid, gid);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
            ::lchown(entry.path().c_str(), uid, gid);
        }
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(3);
        part();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged part crashed";
    ASSERT_NE(WEXITSTATUS(status), 3) << "could not become the user 'nobody'";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged part failed (its messages are above)";
}

}  // namespace test_privileges
