#pragma once
// The names the scenes are registered under with the scene manager; scenes lead to
// one another by these names, so that a screen can point at one built later.

namespace app {

inline constexpr const char* kMenuSceneName = "MenuScene";
inline constexpr const char* kLevelSceneName = "LevelScene";
inline constexpr const char* kGameSceneName = "GameScene";
inline constexpr const char* kSettingSceneName = "settingScene";
inline constexpr const char* kMoreGamesSceneName = "MoreGamesScene";
/// The relay that tears every other scene down on its way to the next one.
inline constexpr const char* kErrorSceneName = "ErrorScene";

}  // namespace app
