// "promodata.json" as the rotation state reads it at start, then saves it back.

#include <cstdint>
#include <string>

#include "app/promo/promo_data.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace app;
    engine::Files& files = ::fuzz::files();
    files.replace(engine::Folder::Documents, PromoData::kFileName, std::string(::fuzz::text(data, size)));
    PromoData promoData(files, ::fuzz::quietLogger());
    promoData.init();
    const PromoRotation& state = promoData.rotation();
    // Whatever was read must be a usable day and must survive a save and a reload.
    if (!promoDayNumber(state.promoLastLaunch)) ::fuzz::fail("the last launch read is not a day");
    promoData.save();
    PromoData reread(files, ::fuzz::quietLogger());
    reread.init();
    const PromoRotation& again = reread.rotation();
    if (again.promoLastGame != state.promoLastGame || again.promoLastLaunch != state.promoLastLaunch) {
        ::fuzz::fail("a saved rotation state reads back different");
    }
    return 0;
}
