#pragma once
// The promo settings: the values the cross-promotion starts from. Most of them stay
// as they are for the whole run; the server addresses and folders are replaced from
// the promo document's `globalconfig` once the loader has read it, and whether the
// more-games screen is shown from the document's app configuration. The promo
// configuration accessor (PromoInfo::settings()) holds the ones in force.

#include <cstdint>
#include <string>

#include "app/shell/settings.h"

namespace app {

struct PromoConfig {
    bool livePromoConfig = false;  ///< fetch the document at every start, asking with "c=1"
    std::string promoversion = "2018.10.15 - MenuScene ad";
    double fadeTime = 300;  ///< milliseconds
    double promoSize = 90;
    std::string promoFont = "KGCorneroftheSky";
    int iconsPerRow = 4;
    double iconSize = 80;
    double iconFontSize = 12;
    double titleFontSize = 22;
    std::string imageDir = "Promo/Bundle/Images/";
    std::string urlBase;       ///< the cross-promotion server, ends in "/" (a setting)
    std::string localUrlBase;  ///< a development server, used in local mode (a setting)
    std::string dlcUrlBase;    ///< a setting
    std::string configName = "index.php";
    std::string iconsFolder = "images/1/icons/";
    std::string experimentIconsFolder = "images/1/icons/experiments";
    std::string backgroundsFolder = "images/1/backgrounds/";
    bool promoLocalMode = false;  ///< ask the development server for the document
    std::uint64_t documentMaxBytes = 8u << 20;  ///< a fetched document stops downloading past this (a setting)
    std::uint64_t imageMaxBytes = 2u << 20;     ///< one image stops downloading past this (a setting)
    bool showMoreGamesScene = false;  ///< the promo icon opens the more-games screen (from the document)

    /// The defaults, with the server addresses of the deployment settings.
    static PromoConfig fromSettings(const Settings& settings);
};

}  // namespace app

// Why one record for the starting values and the ones in force: the loader keeps the
// starting ones, the accessor the ones the document has replaced, and the menu, the
// more-games screen and the tile read them there.
//
//     info.init(PromoConfig::fromSettings(settings));
//     info.settings().fadeTime;
