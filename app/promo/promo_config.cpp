/*
 * Starts from the record's built-in defaults and overwrites only the three server addresses and
 * the two download limits with deployment values.
 */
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

}  // namespace app
