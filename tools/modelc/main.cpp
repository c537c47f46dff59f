// modelc: compiles a picture's line drawing and sidecar into the app's picture model.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "tools/modelc/error.h"
#include "tools/modelc/lineart.h"
#include "tools/modelc/model.h"
#include "tools/modelc/report.h"
#include "tools/modelc/sidecar.h"
#include "tools/modelc/thumbnail.h"

namespace {

// This text is typed by hand: the outline tolerance of 0.75 repeats the default in OutlineOptions,
// so a change to the default has to be made here too.
constexpr const char* kUsage = R"(usage:
  modelc --id ID --input DRAWING --sidecar JSON --out RESOURCE_DIR [options]
  modelc --blank-thumb FILE
  modelc --help

Compiles one picture: DRAWING is an SVG (rendered at the sidecar's canvas size) or a PNG
of dark lines on a light ground at canvas size. Writes
  RESOURCE_DIR/Resource/Images/Coloring_Models/ID/model.png     the image sheet
  RESOURCE_DIR/Resource/Images/Coloring_Models/ID/model         the sheet description
  RESOURCE_DIR/Resource/Images/Coloring_Models/ID/modelPhysics  the region outlines
  RESOURCE_DIR/Resource/Levels/level_ID.png                     the thumbnail
and prints a report: regions, fixtures per region, IoU of outlines against pixels, sheet use,
and each region's paper in millimetres on a 140 mm phone and a 4:3 tablet. The picture
fails when a closed area of the drawing is not under exactly one region (white paper no
tap colours, or a colour that crosses a line), when a region is narrower than 3 mm on the
phone, or when more than a fifth of the regions hold less paper than an 8 mm disc.

options:
  --report FILE      also write the report as JSON
  --preview FILE     write a PNG of the regions in colour with their frame numbers
  --brief            print only the one-line summary (and the size warnings)
  --allow-thin       report regions too thin for a finger instead of failing
  --lenient          report every fault above as a warning instead of failing (for a
                     picture still drawn to older limits)
  --tolerance PX     outline simplification tolerance (default 0.75;
                     small regions use less)
  --min-area PX      light areas smaller than this are specks merged into their
                     neighbours (default: 1/10000 of the canvas, at least 24)
  --blank-thumb FILE write the thumbnail of a blank picture and stop

Exit status: 0 on success, 1 when the picture cannot be compiled, 2 on bad usage.
)";

// What the command line asked for. An empty string means the option was not given. The two numbers
// are optional instead, so that an absent one leaves the default in CompileOptions alone.
struct Arguments {
    std::string id, input, sidecar, out, report, preview, blankThumb;
    bool brief = false;
    bool allowThin = false;
    bool lenient = false;
    std::optional<double> tolerance;
    std::optional<int> minArea;
};

// The id becomes a directory name and part of file names and frame names, so path separators, dots
// and spaces are refused, as are empty ids and ids over 32 characters. The cast matters because
// std::isalnum is undefined for negative char values, which bytes outside ASCII can have.
bool validId(const std::string& id) {
    if (id.empty() || id.size() > 32) return false;
    for (char c : id) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    }
    return true;
}

// Returns the exit status for bad usage, so that main can print and leave in one statement. Status
// 1 is kept for pictures that fail to compile.
int usageError(const std::string& message) {
    std::cerr << "modelc: " << message << "\n" << "Run 'modelc --help' for usage.\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1); // pictures are compiled in parallel by the build instead
    Arguments args;
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty()) return usageError("no arguments");
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Takes the next word as the option's value by moving the loop's own index, so it may run
        // only once per option. The word is taken as it stands, even with a leading dash:
        // "--tolerance -1" gets as far as the range check below. `word` was bound before the index
        // moved and still names the option in messages.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= words.size()) return std::nullopt;
            return words[++i];
        };
        // Help ends the run as soon as it is reached; words after it are not looked at, but a bad
        // word before it has already ended the run with status 2.
        if (word == "--help" || word == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (word == "--brief") {
            args.brief = true;
            continue;
        }
        if (word == "--allow-thin") {
            args.allowThin = true;
            continue;
        }
        if (word == "--lenient") {
            args.lenient = true;
            continue;
        }
        // Options that store plain text share one path: the chain picks the field, and the code
        // below fills it. A null target leaves the numeric options and unknown words.
        std::string* target = nullptr;
        if (word == "--id") target = &args.id;
        else if (word == "--input") target = &args.input;
        else if (word == "--sidecar") target = &args.sidecar;
        else if (word == "--out") target = &args.out;
        else if (word == "--report") target = &args.report;
        else if (word == "--preview") target = &args.preview;
        else if (word == "--blank-thumb") target = &args.blankThumb;
        // A value is fetched only for options known to take one, so an unknown word is reported
        // itself and does not swallow its neighbour.
        const auto given = (target || word == "--tolerance" || word == "--min-area") ? value() : std::nullopt;
        if (target) {
            if (!given) return usageError(word + " needs a value");
            *target = *given;
        } else if (word == "--tolerance" || word == "--min-area") {
            if (!given) return usageError(word + " needs a value");
            try {
                // std::stod and std::stoi stop at the first character they cannot use and report
                // how many they read. Comparing that count with the length rejects trailing text:
                // "12px" reads 2 of 4 characters, and "1.5" for --min-area reads 1 of 3. No number
                // at all, or one out of range, throws and ends in the same message.
                std::size_t used = 0;
                if (word == "--tolerance") args.tolerance = std::stod(*given, &used);
                else args.minArea = std::stoi(*given, &used);
                if (used != given->size()) throw std::invalid_argument(*given);
            } catch (const std::exception&) {
                return usageError(word + " needs a number, not '" + *given + "'");
            }
            // Both numbers are tested after either is read. One given earlier has already passed,
            // so `word` names the option that is wrong.
            if ((args.tolerance && *args.tolerance <= 0) || (args.minArea && *args.minArea <= 0)) {
                return usageError(word + " must be positive");
            }
        } else {
            return usageError("unknown argument '" + word + "'");
        }
    }

    try {
        // The blank thumbnail belongs to no picture, so this comes before the check for the four
        // required options and wins over them when both are given.
        if (!args.blankThumb.empty()) {
            modelc::writePng(args.blankThumb, modelc::blankThumbnail(), "blank thumbnail");
            if (!args.brief) std::cout << "modelc: blank thumbnail " << args.blankThumb << "\n";
            return 0;
        }
        if (args.id.empty() || args.input.empty() || args.sidecar.empty() || args.out.empty()) {
            return usageError("--id, --input, --sidecar and --out are all needed");
        }
        if (!validId(args.id)) return usageError("--id takes letters, digits, '_' and '-' only");

        const std::string picture = "picture " + args.id;
        modelc::CompileOptions options;
        if (args.tolerance) options.outline.tolerance = *args.tolerance;
        if (args.minArea) options.segment.minRegionArea = *args.minArea;
        // --lenient turns all three faults into warnings, while --allow-thin relaxes only the thin
        // one.
        options.thinIsError = !args.allowThin && !args.lenient;
        options.smallIsError = !args.lenient;
        options.coverageIsError = !args.lenient;

        // The sidecar has to be loaded first, since its canvas gives the size the drawing is
        // rendered or checked at.
        const modelc::Sidecar sidecar = modelc::loadSidecar(args.sidecar, picture);
        const modelc::LineArt art = modelc::loadLineArt(args.input, sidecar.canvas, picture);
        if (!args.preview.empty()) {
            // Drawn before compiling and without the sidecar checks, so that a picture that
            // fails them still shows its regions.
            modelc::SegmentOptions loose = options.segment;
            // Only the copy is loosened; the compile below segments the drawing again with the
            // options as given.
            loose.checkSidecar = false;
            modelc::writePng(args.preview, modelc::regionPreview(art, modelc::segment(art, sidecar, picture, loose)),
                             picture);
        }
        // Every check in the compile can throw before the first model file is written, so a
        // rejected picture leaves the results of an earlier run as they were. Only the preview may
        // already be new.
        const modelc::PictureModel model = modelc::compilePicture(args.id, art, sidecar, options);
        modelc::writeModel(model, args.out);
        const std::filesystem::path thumb =
            std::filesystem::path(args.out) / "Resource" / "Levels" / ("level_" + args.id + ".png");
        modelc::writePng(thumb.string(), modelc::pictureThumbnail(art, model.labels), picture);
        // Streams do not throw by default, so the flush is what reveals a path that could not be
        // opened or a full disk.
        if (!args.report.empty()) {
            std::ofstream out(args.report, std::ios::binary);
            out << modelc::jsonReport(model.report);
            if (!out.flush()) throw modelc::Error(picture + ": cannot write report " + args.report);
        }
        // In brief mode the summary goes to standard output and the warnings to standard error, so
        // they can be separated by a calling build.
        if (args.brief) {
            std::cout << modelc::progressLine(model.report) << "\n";
            std::cerr << modelc::warnings(model.report);
        } else {
            std::cout << modelc::textReport(model.report);
        }
        return 0;
    } catch (const modelc::Error& e) {
        std::cerr << "modelc: error: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Exceptions from OpenCV, the JSON library or the standard library do not name the
        // picture, so the id is added here; an Error already carries it in its message.
        std::cerr << "modelc: error: picture " << args.id << ": " << e.what() << "\n";
        return 1;
    }
}
