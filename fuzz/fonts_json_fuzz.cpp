// fonts.json: any bytes give a font library that still finds a font for text, in
// every language whose face index the file may name.

#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/display/text.h"
#include "engine/platform/sdl.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = [] {
        auto path = fuzz::scratch() / "Fonts";
        std::filesystem::create_directories(path);
        // Real fonts, so that the face indices the file names are opened for real.
        for (const char* file : {"NotoSans-Regular.ttf", "NotoSansCJK-Regular.ttc"}) {
            std::error_code ignored;
            std::filesystem::copy_file(std::filesystem::path(FUZZ_RESOURCE_DIR) / "Fonts" / file, path / file,
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        }
        return path;
    }();
    fuzz::writeFile(folder / "fonts.json", fuzz::text(data, size));
    engine::FontLibrary fonts(folder, 1);
    for (const char* language : {"en", "ja", "ko", "zh_cn", "zh_tw"}) {
        fonts.setLanguage(language);
        if (TTF_Font* font = sdl(fonts.fontFor("", 12, false, "a\u3042"))) {
            int w = 0, h = 0;
            TTF_SizeUTF8(font, "a\u3042", &w, &h);
        }
    }
    return 0;
}
