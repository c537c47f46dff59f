// Writes every text of the string table to one UTF-8 file, a text a line, for the
// font subsetting step: the shipped fonts keep exactly the glyphs these texts use.

#include <fstream>
#include <iostream>

#include "app/localisation/translation_config.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: string_texts OUTPUT\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    for (const std::string& text : app::TranslationConfig::the().allTexts()) out << text << '\n';
    out.close();
    if (!out) {
        std::cerr << "string_texts: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
