#pragma once
// The texts of the string table by name. Each value is the text's number in the
// table, which stays the text's identity: numbers are never reused for another text,
// and a gap is a text that was retired.

namespace app {

enum class TextId : int {
    RatingTitle = 1,
    RatingText = 2,
    Yes = 3,  ///< also the settings window's close button
    No = 4,
    Later = 5,
    ToastBack = 23,          ///< the menu's "press back again" hint, landscape
    ToastConfig = 24,
    ToastHome = 25,
    ToastBackPortrait = 27,  ///< the same hint on a narrow screen
    ToastSavedToPhotos = 28,
    ToastNotSavedToPhotos = 29,
    GateTitle = 30,
    Alphabet = 31,
    Numbers = 32,
    MoreGames = 40,
    Advertisement = 41,
    ConsentHeader = 50,
    ConsentBody = 51,
    ConsentAgree = 52,
    ConsentLearnMore = 53,
    DataPolicyUrl = 54,  ///< an address, never shown
    DataPolicy = 55,
    SettingsTitle = 70,
    SettingsMusic = 71,
    SettingsSound = 72,
    SettingsHcMode = 73,
    SettingsRate = 75,
    SettingsDisableRewards = 76,
    SettingsFlipDelay = 77,
    SettingsManual = 78,
    SettingsSeconds = 79,
    ErrorHeader = 80,
    ErrorBody = 81,
    ErrorButton = 82,
    PhotoPermissionTitle = 110,
    PhotoPermissionBody = 111,
    ToastDisableRewards = 120,
};

/// The text's number in the string table.
constexpr int number(TextId id) { return static_cast<int>(id); }

}  // namespace app
