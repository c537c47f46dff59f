#pragma once
// Stands in for the device service that tells whether another app is installed. A
// phone answers by handing out that app's launcher icon, which exists only for an
// installed app. The desktop has no other apps: it answers from a list of package
// names given to it (empty unless a test or a run installs some).

#include <set>
#include <string>
#include <string_view>

namespace engine {

class InstalledApps {
public:
    explicit InstalledApps(std::set<std::string, std::less<>> packages = {}) : packages_(std::move(packages)) {}

    /// True when the platform would give a launcher icon for `package`.
    bool hasLauncherIcon(std::string_view package) const { return packages_.contains(package); }
    void install(std::string package) { packages_.insert(std::move(package)); }

private:
    std::set<std::string, std::less<>> packages_;
};

}  // namespace engine

// Why a list and nothing more: the only question the app asks is yes or no for one
// package, and the icon itself is thrown away at once.
//
//     engine::InstalledApps installed({"com.example.other"});
//     if (installed.hasLauncherIcon(package)) skip();
