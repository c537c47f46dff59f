/*
 * Each test decodes the same text twice with readDocument, once by its default route and once with
 * DrawingDecoding::GeneralOnly, and hands both results to expectSame, so the general reader serves
 * as the reference. The first test walks a table of hand-made texts, the second damages one sound
 * text byte by byte, and the third builds texts above 3 MiB so that the drawing is decoded in
 * parts. The strings and builders at the top supply compact JSON with sorted keys, which the tests
 * then bend out of shape.
 */
#include "app/persistence/document_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

using nlohmann::json;

struct Reading {
    std::string name;
    std::string text;
    // Last and with a default, so that a row can leave it out; the two rows about depth set 4 and
    // 5.
    std::size_t depthLimit = engine::kJsonDepthLimit;
};

// The ASSERTs here leave this helper, not the calling test, so the loops go on to the next text
// after a mismatch.
void expectSame(const engine::Result<DecodedDocument>& fastRead, const engine::Result<DecodedDocument>& generalRead) {
    EXPECT_EQ(fastRead.error(), generalRead.error());
    ASSERT_EQ(fastRead.ok(), generalRead.ok());
    // Both reads failed, and their errors were compared above; there is no value to look at.
    if (!fastRead) return;
    const DecodedDocument& fast = fastRead.value();
    const DecodedDocument& general = generalRead.value();
    EXPECT_EQ(fast.values, general.values);
    // Has to stop on a mismatch: the block below dereferences the general drawing after testing
    // the fast one alone.
    ASSERT_EQ(fast.drawData.has_value(), general.drawData.has_value());
    if (fast.drawData) {
        EXPECT_EQ(*fast.drawData, *general.drawData);
        // Bit for bit: a load and a save must not change a number (0 against -0 included).
        for (const auto& [id, records] : *fast.drawData) {
            const auto& others = general.drawData->at(id);
            // The equality check above does not stop on a difference, so the lists may differ in
            // length here; the shorter one sets the bound.
            for (std::size_t i = 0; i < records.size() && i < others.size(); ++i) {
                // -0.0 and 0.0 compare equal as doubles, so a lost sign would slip past a plain
                // comparison. x is the field that circleAt varies.
                EXPECT_EQ(std::signbit(records[i].x), std::signbit(others[i].x)) << id << "/" << i;
                EXPECT_EQ(records[i].y, others[i].y) << id << "/" << i;
            }
        }
    }
    // The file name is just a label for the text. Comparing the warnings shows that both routes
    // reject the same entries under the same names.
    EXPECT_EQ(fast.drawingProblems.warning("data.json"), general.drawingProblems.warning("data.json"));
}

const std::string kCircle =
    R"({"fill":[1,0.5,0],"radius":5,"type":"circle","x":141.1764705882353,"y":123.07692307692307})";
const std::string kLine =
    R"({"endX":139.54050503802355,"endY":121.99075644378824,"fill":[0.2,0.4,0.6],"startX":141.1764705882353,)"
    R"("startY":123.07692307692307,"strokeWidth":10,"type":"line"})";

// Both arguments are pasted in as raw text, so callers can pass broken JSON. The comma before
// `after` is added here: "{}" gives {"cviSetting":false,"drawData":{},"musicSetting":true}.
std::string fileWithDrawing(const std::string& drawing, const std::string& after = R"("musicSetting":true)") {
    return R"({"cviSetting":false,"drawData":)" + drawing + "," + after + "}";
}

// x is taken as text, not as a double, so that spellings such as "01", "1." or "-0.0" reach the
// reader as they stand.
std::string circleAt(const std::string& x) {
    return fileWithDrawing(R"({"6":[{"fill":[0,0,0],"radius":5,"type":"circle","x":)" + x + R"(,"y":2}]})");
}

// Files in the writer's shape are decoded by a shortcut, everything else by the general
// reader; whatever the text, both must give the same values, records, warnings and
// error offsets.
TEST(DocumentReaderTest, TheShortcutAgreesWithTheGeneralReader) {
    // Three hundred nested lists, more than the default depth limit allows.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    // Two rows rest on counting. Depth: the file's object is level 1, drawData 2, the picture's
    // list 3, the record 4 and its fill list 5, so a limit of 4 fails inside the drawing and 5 is
    // just enough. Truncation: 31 bytes lead up to the drawing and 6 more open picture 6, so 60
    // bytes end 23 bytes into the circle, in the middle of the key "radius".
    std::vector<Reading> readings{
        {"the writer's shape", fileWithDrawing("{\"1\":[" + kCircle + "," + kLine + "],\"17\":[" + kLine + "]}")},
        {"spaces and line breaks", fileWithDrawing(" {\n \"6\" : [ " + kCircle + " ,\n\t" + kLine + " ] } ")},
        {"no pictures", fileWithDrawing("{}")},
        {"an empty picture", fileWithDrawing(R"({"6":[]})")},
        {"drawing last", R"({"cviSetting":false,"drawData":{"6":[)" + kCircle + "]}}"},
        {"drawing alone", R"({"drawData":{"6":[)" + kCircle + "]}}"},
        {"a repeated picture", fileWithDrawing("{\"6\":[" + kCircle + "," + kCircle + "],\"6\":[" + kLine + "]}")},
        {"repeated fields", fileWithDrawing(R"({"6":[{"type":"line","x":1,"type":"circle","x":2,"y":3,"radius":4,)"
                                            R"("fill":[2,0,0],"fill":[0,0,0]}]})")},
        {"wrong and absurd records", fileWithDrawing(R"({"6":[{},{"type":"circle"},{"radius":3,"fill":[0,0,0]},)"
                                                     R"({"type":"circle","x":1e30,"y":2,"radius":3,"fill":[0,0,0]},)"
                                                     R"({"type":"circle","x":1,"y":2,"radius":-5,"fill":[0,0,0]},)"
                                                     R"({"type":"circle","x":1,"y":2,"radius":3,"fill":[0,0,2]},)"
                                                     R"({"type":"line","startX":1,"fill":[0,0,0]}]})")},
        {"other record types", fileWithDrawing(R"({"6":[{"type":"star","x":1},{"type":"","fill":[0,0,0]}]})")},
        {"wrong kinds inside", fileWithDrawing(R"({"6":[5,{"type":"circle","x":"a","y":2,"radius":3,"fill":[0,0,0]},)"
                                               R"({"type":7},{"fill":[0,0]},{"fill":[0,0,0,0]},{"fill":{"r":0}}]})")},
        {"extra fields", fileWithDrawing("{\"6\":[{\"note\":{\"a\":[1]}," + kCircle.substr(1) + "]}")},
        {"pictures that are not lists", fileWithDrawing(R"({"6":{"type":"circle"},"x":[],"7":null,"8":3})")},
        {"pictures as a list", fileWithDrawing("[null,[" + kCircle + "]]")},
        {"null drawing", fileWithDrawing("null")},
        {"a drawing of the wrong kind", fileWithDrawing("\"lines\"")},
        {"an escaped key naming the drawing too",
         fileWithDrawing("{\"6\":[" + kCircle + "]}", "\"draw\\u0044ata\":{\"7\":[" + kLine + "]}")},
        {"the drawing twice", fileWithDrawing("{\"6\":[" + kCircle + "]}", "\"drawData\":{\"7\":[" + kLine + "]}")},
        {"escapes in the values around", "{\"a\\\"drawData\":\"}\\\\\",\"drawData\":{\"6\":[" + kCircle + "]}}"},
        {"whole numbers", circleAt("-0")},
        {"negative zero", circleAt("-0.0")},
        {"large whole numbers", circleAt("123456789012345678901234567890")},
        {"exponents", circleAt("1.5E+3")},
        {"a tiny exponent", circleAt("1e-400")},
        {"the largest exponent", circleAt("1e308")},
        {"an exponent too large", circleAt("0e400")},
        {"a number out of range", circleAt("2e308")},
        {"seventeen digits", circleAt("0.30000000000000004")},
        {"past exact integers", circleAt("9007199254740993.5")},
        {"the edge of exact powers", circleAt("1e23")},
        {"a subnormal", circleAt("4.9e-324")},
        {"eighteen digits", circleAt("999999.999999999999")},
        {"the largest whole numbers", circleAt("9223372036854775807")},
        {"the smallest whole number", circleAt("-9223372036854775808")},
        {"the largest unsigned number", circleAt("18446744073709551615")},
        {"a fraction after eighteen digits", circleAt("123456789012345678.5")},
        {"the same digits in other places",
         fileWithDrawing(R"({"6":[{"fill":[0,0,0],"radius":5,"type":"circle",)"
                         R"("x":1.2345678901234567,"y":12.345678901234567},)"
                         R"({"fill":[0,0,0],"radius":5,"type":"circle",)"
                         R"("x":-1.2345678901234567,"y":1.2345678901234567}]})")},
        {"a leading zero", circleAt("01")},
        {"a bare point", circleAt("1.")},
        {"a bare exponent", circleAt("1e")},
        {"a plus sign", circleAt("+1")},
        {"a long run of zeros", circleAt("1." + std::string(400, '0') + "1")},
        {"an error after the drawing", fileWithDrawing("{\"6\":[" + kCircle + "]}", "\"musicSetting\":tru")},
        {"broken text after the drawing", fileWithDrawing("{\"6\":[" + kCircle + "]}", "\"a\":\"\xff\"")},
        {"a trailing value", fileWithDrawing("{\"6\":[" + kCircle + "]}") + " 5"},
        {"an error before the drawing", "{\"a\":[1,}," + std::string("\"drawData\":{\"6\":[") + kCircle + "]}}"},
        {"truncated in the drawing", fileWithDrawing("{\"6\":[" + kCircle + "]}").substr(0, 60)},
        {"nested too deep after the drawing", fileWithDrawing("{\"6\":[" + kCircle + "]}", "\"a\":" + deep)},
        {"a depth limit inside the drawing", fileWithDrawing("{\"6\":[" + kCircle + "]}"), 4},
        {"a depth limit just enough", fileWithDrawing("{\"6\":[" + kCircle + "]}"), 5},
        {"not an object", "[" + fileWithDrawing("{}") + "]"},
        {"a byte order mark", "\xEF\xBB\xBF" + fileWithDrawing("{\"6\":[" + kCircle + "]}")},
    };
    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.name);
        // Both reads get the row's own depth limit; with different limits the errors could differ
        // for a reason that has nothing to do with the shortcut.
        expectSame(readDocument(reading.text, reading.depthLimit),
                   readDocument(reading.text, reading.depthLimit, DrawingDecoding::GeneralOnly));
    }
}

// A sound file cut short or with any one byte changed must decode, or fail, the same
// way in both: the offsets past the shortcut's part are moved back to the file's own.
TEST(DocumentReaderTest, DamagedFilesDecodeAlike) {
    // Two pictures, one of them empty, and a key after the drawing: the damage also falls between
    // pictures and behind the shortcut's part.
    const std::string text = fileWithDrawing("{\"6\":[" + kCircle + "," + kLine + "],\"7\":[]}");
    auto compare = [](const std::string& damaged) {
        expectSame(readDocument(damaged), readDocument(damaged, engine::kJsonDepthLimit, DrawingDecoding::GeneralOnly));
    };
    // Runs from the empty text up to the whole one; the last round cuts nothing and checks the
    // sound file.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        SCOPED_TRACE("cut at " + std::to_string(at));
        compare(text.substr(0, at));
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Brackets, quote, comma, colon, pieces of numbers, a stray letter, a space and a byte
        // that is not valid UTF-8. Where the replacement equals the byte already there, the text
        // stays sound and both reads must succeed.
        for (char replacement : std::string("}]\",:1-ex \xff")) {
            std::string damaged = text;
            damaged[at] = replacement;
            SCOPED_TRACE("byte " + std::to_string(at) + " made " + std::string(1, replacement));
            compare(damaged);
        }
    }
}

// A long drawing is decoded in parts side by side, split where the text looks like the
// start of a picture. Guesses inside a record's text, repeated pictures across parts,
// wrong records in late parts and look-alikes after the drawing must change nothing.
TEST(DocumentReaderTest, ALongDrawingDecodesAsInOnePass) {
    // Inside the string, "}]," followed by the closing quote reads like the end of one picture and
    // the opening quote of the next one's key.
    const std::string lookAlike = R"({"type":"x}],","x":1})";  // another type: dropped silently
    // Record i is a look-alike when these are on and i divides by 3, else a circle lacking most
    // fields when i divides by wrongEvery, else a line for odd i and a circle for even i. With
    // wrongEvery 6 and no look-alikes, records 0, 6 and 12 are wrong, 1 is a line and 2 a circle.
    auto picture = [&](int id, int records, int wrongEvery, bool lookAlikes) {
        std::string text = "\"" + std::to_string(id) + "\":[";
        for (int i = 0; i < records; ++i) {
            if (i > 0) text += ",";
            text += lookAlikes && i % 3 == 0 ? lookAlike
                    : i % wrongEvery == 0    ? R"({"type":"circle","x":1})"
                    : i % 2                  ? kLine
                                             : kCircle;
        }
        return text + "]";
    };
    auto drawing = [&](bool lookAlikes) {
        std::string text = "{";
        for (int id = 1; id <= 40; ++id) {
            if (id > 1) text += ",";
            // The two copies of a repeated picture differ: id 2 comes from round 1 with wrongEvery
            // 6 and from round 31 with 8, so keeping the wrong copy would show.
            text += picture(id % 30 + 1, 1000, id % 7 + 5, lookAlikes);  // ids 2..30 then again 1..11
        }
        return text + "}";
    };
    const std::string plain = drawing(false);
    // Pictures in all but name: a part split off here decodes, and must be left unused.
    std::string lookAlikes = R"("zLater":{)";
    // About 100 bytes for each of 20000 entries, some two million bytes behind the drawing, enough
    // for a split to land there.
    for (int i = 1; i <= 20000; ++i) lookAlikes += (i > 1 ? ",\"" : "\"") + std::to_string(i) + "\":[" + kCircle + "]";
    lookAlikes += "}";
    // The last row cuts the final nine bytes, "line"}]} with its quotes, and puts "x"]} there: the
    // last record is never closed, so the error lies at the very end of the drawing.
    const std::vector<Reading> readings{
        {"pictures only", fileWithDrawing(plain)},
        {"look-alikes inside records", fileWithDrawing(drawing(true))},
        {"look-alikes after the drawing", fileWithDrawing(plain, lookAlikes)},
        {"a fault late in the drawing", fileWithDrawing(plain.substr(0, plain.size() - 9) + "\"x\"]}")},
    };
    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.name);
        // A shorter text might be decoded in one pass, and the comparison would then say nothing
        // about the parts.
        ASSERT_GT(reading.text.size(), std::size_t{3} << 20) << "long enough to be split";
        engine::Result<DecodedDocument> fast = readDocument(reading.text);
        engine::Result<DecodedDocument> general =
            readDocument(reading.text, reading.depthLimit, DrawingDecoding::GeneralOnly);
        expectSame(fast, general);
        // The row with the fault ends in an error and has no drawing to count.
        if (general && general.value().drawData) {
            // Forty pictures are written, but ids 2 to 11 occur twice, which leaves thirty.
            EXPECT_EQ(general.value().drawData->size(), 30u);
        }
    }
}

}  // namespace
}  // namespace app
