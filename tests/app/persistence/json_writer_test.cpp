// The streaming writer must print numbers exactly as nlohmann's dump did (files
// written before it must come out unchanged), also when it reuses the text of a
// number it has just written.

#include "app/persistence/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace app {
namespace {

TEST(JsonWriter, NumbersPrintAsNlohmannsDumpDid) {
    const std::vector<std::pair<double, std::string>> cases{
        {0, "0"},
        {-0.0, "0"},
        {2, "2"},
        {-7, "-7"},
        {0.4, "0.4"},
        {102.0 / 255, "0.4"},
        {103.0 / 255, "0.403921568627451"},
        {1.0 / 3, "0.3333333333333333"},
        {261.96302816901408, "261.9630281690141"},
        {1e-7, "1e-07"},
        {1e30, "1e+30"},
        {9007199254740992.0, "9007199254740992"},      // 2^53: still an integer
        {18014398509481984.0, "1.8014398509481984e+16"},  // 2^54: nlohmann's float form
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    // Twice through, in two orders, so that numbers written from the writer's memory
    // of recent ones are checked too.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const auto& [value, text] = round == 0 ? cases[i] : cases[cases.size() - 1 - i];
            JsonWriter out;
            out.number(value);
            EXPECT_EQ(out.str(), text) << value;
            if (std::isfinite(value) && std::floor(value) != value) {
                EXPECT_EQ(out.str(), nlohmann::json(value).dump()) << value;
            }
        }
    }
}

TEST(JsonWriter, RepeatedNumbersInOneDocumentKeepTheirText) {
    JsonWriter out;
    out.beginArray();
    const std::vector<double> values{10.25, 0.1, 10.25, 0.7, 0.1, 10.25, 1e-300, 0.7};
    nlohmann::json expected = nlohmann::json::array();
    for (double v : values) {
        out.number(v);
        expected.push_back(v);
    }
    out.endArray();
    EXPECT_EQ(out.str(), expected.dump());
}

TEST(JsonWriter, ContainersKeysAndTextNestAsCompactJson) {
    JsonWriter out;
    out.beginObject();
    out.key("a");
    out.beginArray();
    out.beginObject();
    out.endObject();
    out.integer(-3);
    out.boolean(false);
    out.text("quote \" and \x01 and \xff");
    out.endArray();
    out.key("b");
    out.value(nlohmann::json::parse(R"({"z": [1, {}], "y": null})"));
    out.endObject();
    EXPECT_EQ(out.str(), R"({"a":[{},-3,false,"quote \" and \u0001 and )" "\xEF\xBF\xBD" R"("],"b":{"y":null,"z":[1,{}]}})");
}

}  // namespace
}  // namespace app
