#include "app/promo/promo_config.h"

namespace app {

PromoConfig PromoConfig::fromSettings(const Settings& settings) {
    PromoConfig config;
    config.urlBase = settings.promoUrlBase;
    config.localUrlBase = settings.promoLocalUrlBase;
    config.dlcUrlBase = settings.dlcUrlBase;
    config.documentMaxBytes = settings.promoConfigMaxBytes;
    config.imageMaxBytes = settings.promoImageMaxBytes;
    return config;
}

void PromoConfig::apply(GlobalState& state) const {
    state.livePromoConfig = livePromoConfig;
    state.promoversion = promoversion;
    state.fadeTime = fadeTime;
    state.promoSize = promoSize;
    state.promoFont = promoFont;
    state.iconsPerRow = iconsPerRow;
    state.iconSize = iconSize;
    state.iconFontSize = iconFontSize;
    state.titleFontSize = titleFontSize;
    state.imageDir = imageDir;
    state.urlBase = urlBase;
    state.localUrlBase = localUrlBase;
    state.dlcUrlBase = dlcUrlBase;
    state.configName = configName;
    state.iconsFolder = iconsFolder;
    state.experimentIconsFolder = experimentIconsFolder;
    state.backgroundsFolder = backgroundsFolder;
    state.promoLocalMode = promoLocalMode;
}

}  // namespace app
