// What the outside world can send the app, through the real binary, headless. Each
// test runs the app in a work folder of its own, with a promo server on 127.0.0.1
// named by the promo document cached there, and reads what the run left: the cache
// folder, the state dumps, the console and the run's peak memory (from the child's
// resource usage, not from timing).

#include <gtest/gtest.h>
#include <signal.h>
#include <zlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "scenario_support.h"
#include "tests/engine/net/local_http_server.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using engine::net::test::Behaviour;
using engine::net::test::LocalHttpServer;
using scenario::readFile;

// The app asks for these paths because SetUp sets globalconfig.urlBase to the server's "/xp/";
// both constants must keep that prefix or the routes no longer meet the requests.
constexpr const char* kDocumentPath = "/xp/index.php";
constexpr const char* kIconsPath = "/xp/images/1/icons/";
// 2025-12-17: the cached document (fetched every 3 days) is stale unless promodata says otherwise.
constexpr const char* kNow = "1766000000";
// Compared with ru_maxrss, which Linux gives in kilobytes, so this is 307200 KB. One 8000 x 8000
// RGBA image takes 256000000 bytes, or 250000 KB; with the second copy made in conversion it goes
// well past the limit.
constexpr long kPeakMemoryLimitKb = 300 * 1024;

// Most significant byte first, as PNG stores lengths, dimensions and checksums: 13 becomes 00 00
// 00 0D. The braces build the string from a list of four characters, so zero bytes are kept.
std::string bigEndian32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

/// About 100 bytes of PNG whose header states `size` x `size` pixels.
std::string hostilePng(std::uint32_t size) {
    // Strings with zero bytes inside need their length given, or they would end at the first zero.
    // The IDAT chunk announces 40 bytes; the 44 zeros that follow are those 40 and the four of its
    // checksum field.
    return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian32(13) + "IHDR" + bigEndian32(size) + bigEndian32(size) +
           std::string("\x08\x06\x00\x00\x00", 5) + "\x1f\x15\xc4\x89" + bigEndian32(40) + "IDAT" +
           std::string(44, '\0') + bigEndian32(0) + "IEND" + "\xae\x42\x60\x82";
}

/// A whole PNG of `size` x `size` clear pixels that decodes: zeros compress a
/// thousandfold, so the file is small while decoding it fills `size`² x 4 bytes.
std::string decodablePng(std::uint32_t size) {
    // Builds one PNG chunk: length, type, data, checksum. The length counts the data alone, while
    // the checksum covers type and data.
    auto chunk = [](const std::string& type, const std::string& data) {
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
        // Passing the first result back in continues the same checksum over the data. With empty
        // data, as for IEND, it stays that of the type alone.
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        return bigEndian32(static_cast<std::uint32_t>(data.size())) + type + data +
               bigEndian32(static_cast<std::uint32_t>(crc));
    };
    // Zeroing the struct leaves the allocator fields null, which makes zlib use its own;
    // deflateInit reads them, so they must be set before it.
    z_stream z{};
    deflateInit(&z, 1);
    // One row serves for the whole image, so the raw pixels are never held at once. For size 8000
    // it is 1 + 32000 = 32001 bytes, and filter byte 0 means the row is stored unfiltered.
    const std::string row(1 + 4 * static_cast<std::size_t>(size), '\0');  // filter byte, then RGBA
    std::string compressed;
    char buffer[1 << 16];
    // Runs size + 1 times: `size` passes feed a row each, and the last feeds nothing and only
    // finishes the stream. For 8000 that is 8000 rows and one closing pass.
    for (std::uint32_t y = 0; y <= size; ++y) {
        const bool last = y == size;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        // A completely filled buffer may mean that more output is waiting, so deflate is called
        // again. Space left over means the row is used up, or on the last pass that the stream is
        // complete.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", bigEndian32(size) + bigEndian32(size) + std::string("\x08\x06\x00\x00\x00", 5)) +
           chunk("IDAT", compressed) + chunk("IEND", "");
}

/// The start of a JPEG whose frame header states `size` x `size` pixels.
std::string hostileJpeg(std::uint32_t size) {
    // JPEG stores each dimension in two bytes, high byte first, so `size` must not exceed 65535.
    // 20000 is 0x4E20 and gives 4E 20.
    const std::string edge{static_cast<char>(size >> 8), static_cast<char>(size)};
    // The frame header's stated length of 0x11 = 17 covers its own two bytes, the precision, both
    // edges, the component count and three components of three bytes. No scan follows, only zeros,
    // so there is no picture to decode.
    return std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\0\1\1\0\0\1\0\1\0\0", 20) + std::string("\xFF\xC0\x00\x11\x08", 5) + edge + edge +
           std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10) + std::string(64, '\0');
}

// Replaces a file that exists. The stream is a temporary, so it is flushed and closed when the
// statement ends, before an app started afterwards can read the file.
void writeFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// The search moves on by one character, so overlapping matches count too: "aa" is found twice in
// "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A folder that cannot be opened gives an empty list instead of an exception. The names are sorted
// because directory order is unspecified.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

/// Every object of the display tree named `name`.
std::size_t countNamed(const json& node, const std::string& name) {
    // Takes a single node or an array of nodes, and goes on below a match, so nested objects of
    // the same name count as well. A missing name reads as "", but a name that is not a string
    // makes value() throw.
    std::size_t count = 0;
    if (node.is_object() && node.value("name", "") == name) ++count;
    const json* children = node.is_array() ? &node : nullptr;
    if (node.is_object() && node.contains("children")) children = &node["children"];
    if (children && children->is_array()) {
        for (const json& child : *children) count += countNamed(child, name);
    }
    return count;
}

/// True when a text object of the display tree (embossed ones too) shows `text`.
bool showsText(const json& node, const std::string& text) {
    // The whole text must be equal; a longer text that merely contains it does not match.
    if (node.is_object() && node.value("text", "") == text) return true;
    const json* children = node.is_array() ? &node : nullptr;
    if (node.is_object() && node.contains("children")) children = &node["children"];
    if (children && children->is_array()) {
        for (const json& child : *children) {
            if (showsText(child, text)) return true;
        }
    }
    return false;
}

/// A run of the app: its exit status and the most memory it held at once.
struct AppRun {
    // Stays -1 when the app is ended by a signal or the wait fails, so a check for exit code 0
    // fails in both cases.
    int exitCode = -1;
    bool killed = false;
    long peakMemoryKb = 0;
};

// Each test gets its own server, work folder and document. A test edits `document` first and then
// calls cacheDocument, since later edits do not reach the file the app reads.
class OutsideInput : public ::testing::Test {
protected:
    void SetUp() override {
        work = scenario::freshWorkFolder(true);
        for (const char* folder : {"documents", "cache", "temp", "home/Pictures"}) fs::create_directories(work / folder);
        std::ifstream in(fs::path(TEST_RESOURCE_DIR) / "Promo/Bundle/promoConfig.json");
        document = json::parse(in);
        document["globalconfig"]["urlBase"] = server.url("/xp/");
        // A heading the tests can recognise on screen, which shows that the menu was built from
        // the cached document.
        document["mainmenu"]["heading"] = "Last good copy";
    }

    void cacheDocument() { writeFile(work / "cache/promoConfig.json", document.dump()); }

    // Overwrites run.script on each call but appends to output.txt, so the console gathers all
    // runs of a test. HOME points into the work folder and the two XDG variables are removed, so
    // settings of the person running the tests cannot redirect the app's folders. The work path
    // stands in single quotes and must not contain one.
    std::string command(const std::string& script, const std::string& arguments) const {
        writeFile(work / "run.script", script);
        return "cd '" + work.string() + "' && exec env -u XDG_PICTURES_DIR -u XDG_CONFIG_HOME HOME='" +
               (work / "home").string() + "' '" APP_BINARY "' --headless --script run.script --documents documents "
               "--cache cache --temp temp --now " + kNow + " --locale en_US " + arguments + " >> output.txt 2>&1";
    }

    /// Starts the app on `script`; the shell execs the app, so the child is the app itself.
    pid_t start(const std::string& script, const std::string& arguments = "") const {
        // Built before the fork, so the script is on disk and the child has nothing left to do but
        // exec.
        const std::string line = command(script, arguments);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }

    // Reaps the child; call it once for each start. wait4 reports the usage of this child, whereas
    // getrusage for children would give the largest peak of all runs so far.
    static AppRun finish(pid_t pid) {
        AppRun run;
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) != pid) return run;
        run.peakMemoryKb = usage.ru_maxrss;
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
        run.killed = WIFSIGNALED(status);
        return run;
    }

    AppRun run(const std::string& script, const std::string& arguments = "") { return finish(start(script, arguments)); }

    /// Runs the app until its console shows one of `markers` (network answers arrive
    /// in real time, however fast the virtual clock runs), then ends it as Ctrl+C does.
    AppRun runUntilLogged(const std::vector<std::string>& markers) {
        // Earlier runs write to the same console file, so the search starts where their output
        // ended; an old marker must not end this run.
        const std::size_t from = console().size();
        // The long wait keeps the script from reaching its quit before the network has answered.
        const pid_t pid = start("wait 86400000\nquit\n");
        auto seen = [&] {
            const std::string out = console();
            for (const std::string& marker : markers) {
                if (out.find(marker, from) != std::string::npos) return true;
            }
            return false;
        };
        // Polls 6000 times at 10 ms, so gives up after about a minute. Running out of time is not
        // reported here: the app is ended all the same, and the caller's checks must notice what
        // is missing.
        for (int i = 0; i < 6000 && !seen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(pid, SIGTERM);
        // The callers expect exit code 0, so the app has to turn SIGTERM into an ordinary exit
        // rather than die of it.
        return finish(pid);
    }

    std::string console() const { return readFile(work / "output.txt"); }
    json state(const std::string& name) const { return json::parse(readFile(work / name)); }

    LocalHttpServer server;
    fs::path work;
    json document;
};

TEST_F(OutsideInput, ImageHeadersThatStateHugeSizesAreRefusedBeforeDecoding) {
    // Saved thumbnails and every promo icon in the cache claim huge sizes: one decodes
    // whole into 8000 x 8000 pixels (256 MB, twice over as it is converted), the others
    // are headers of 65535 x 65535 and 20000 x 20000 pixels with nothing behind them.
    const std::string large = decodablePng(8000);
    writeFile(work / "documents/level_1.png", large);
    // JPEG data under a .png name: the size has to be found from the content, not from the
    // extension.
    writeFile(work / "documents/level_2.png", hostileJpeg(20000));
    writeFile(work / "documents/level_3.png", hostilePng(65535));
    // All apps share one icon, placed in the cache and also served by the route, so the app meets
    // the same image whichever way it gets it.
    for (json& app : document["apps"]) app["icon"] = "hostile.png";
    writeFile(work / "cache/hostile.png", large);
    cacheDocument();
    server.route(std::string(kIconsPath) + "hostile.png", {.body = large});

    const AppRun menu = run("wait 1500\nstate menu.json\nquit\n");
    ASSERT_EQ(menu.exitCode, 0) << console();
    EXPECT_LT(menu.peakMemoryKb, kPeakMemoryLimitKb);
    EXPECT_EQ(state("menu.json")["scene"], "MenuScene");

    // A second run, because the saved thumbnails belong to the level strip. Its peak is measured
    // apart from the menu's.
    const AppRun strip = run("wait 1500\nstate level.json\nquit\n", "--start-scene LevelScene");
    ASSERT_EQ(strip.exitCode, 0) << console();
    EXPECT_LT(strip.peakMemoryKb, kPeakMemoryLimitKb);
    const json level = state("level.json");
    EXPECT_EQ(level["scene"], "LevelScene");
    // Names are compared whole, so "savedThumbnail" and "thumbnail" are counted separately.
    EXPECT_EQ(countNamed(level["display"], "savedThumbnail"), 0u) << "no hostile thumbnail is shown";
    EXPECT_GE(countNamed(level["display"], "thumbnail"), 18u) << "every picture shows its shipped thumbnail";

    const std::string out = console();
    EXPECT_NE(out.find("level_1.png: it states 8000 x 8000 pixels, over the limit of 4096 x 4096"), std::string::npos)
        << out;
    EXPECT_NE(out.find("level_3.png: it states 65535 x 65535 pixels, over the limit of 4096 x 4096"), std::string::npos);
    EXPECT_NE(out.find("level_2.png: it states 20000 x 20000 pixels, over the limit of 4096 x 4096"), std::string::npos);
    EXPECT_NE(out.find("MenuScene icon hostile.png not found, using placeholder"), std::string::npos) << "the menu's icon";
}

// `name` becomes the end of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct ServedCase {
    const char* name;
    std::string body;
    Behaviour behaviour = Behaviour::Respond;
};

class ServedDocument : public OutsideInput, public ::testing::WithParamInterface<ServedCase> {};

TEST_P(ServedDocument, KeepsTheLastGoodCopyAndTheNextStartShowsIt) {
    const ServedCase& c = GetParam();
    cacheDocument();
    const std::string cached = readFile(work / "cache/promoConfig.json");
    std::string body = c.body;
    // A placeholder, since the real body is built from `document`, which exists only once SetUp
    // has run, while the parameters are made earlier.
    if (body == "@DEEP@") {
        body = document.dump();
        // Drops the closing brace so another member can be added, then closes the object again.
        // The brackets balance, so the text is well-formed and only its depth is extreme.
        body.pop_back();
        body += ",\"adConfig\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    }
    server.route(kDocumentPath, {.body = body, .behaviour = c.behaviour});

    const AppRun fetching = runUntilLogged({"Config file fetch took", "Network error - download failed"});
    ASSERT_EQ(fetching.exitCode, 0) << console();
    // Without a request having arrived, an unchanged cache file would prove nothing about the
    // answer.
    EXPECT_GE(server.arrivals(kDocumentPath), 1u);
    EXPECT_EQ(readFile(work / "cache/promoConfig.json"), cached) << "the last good copy stays";
    for (const std::string& name : entries(work / "cache")) {
        EXPECT_EQ(name.find(".part"), std::string::npos) << name << " left in the cache";
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " left in the cache";
    }
    if (c.behaviour == Behaviour::Endless) {
        EXPECT_EQ(occurrences(console(), "the response passed the cap of 8388608 bytes"), 1u) << console();
        const std::uint64_t sent = server.endlessBytesSent();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(server.endlessBytesSent(), sent) << "the transfer was stopped, not left running";
        // 64 MiB, eight times the 8388608-byte cap. The server counts what it sends, which can run
        // ahead of what the app has read.
        EXPECT_LT(sent, 64u << 20);
    } else {
        EXPECT_EQ(occurrences(console(), "keeping the last good copy"), 1u) << console();
    }

    // The route still gives the bad answer during this run, so the heading can't come from the
    // server.
    const AppRun next = run("wait 1500\nstate menu.json\nquit\n");
    ASSERT_EQ(next.exitCode, 0) << console();
    EXPECT_FALSE(next.killed);
    const json menu = state("menu.json");
    EXPECT_EQ(menu["scene"], "MenuScene");
    EXPECT_TRUE(showsText(menu["display"], "Last good copy")) << "the menu's promo heading comes from the kept copy";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ServedDocument,
    ::testing::Values(ServedCase{"captivePortalPage", "<html><body>Please log in to the hotel Wi-Fi</body></html>"},
                      ServedCase{"nested200000Deep", "@DEEP@"},
                      ServedCase{"truncated", "{\"globalconfig\": {\"urlBase\": \"http://"},
                      ServedCase{"endlessBody", std::string(64 * 1024, ' '), Behaviour::Endless}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(OutsideInput, DownloadsAndGallerySavesKilledHalfWayLeaveNothingAfterTheNextStart) {
    // Up to date, so the start goes straight to the images: one of them arrives slowly.
    for (json& app : document["apps"]) app["icon"] = "slow.png";
    cacheDocument();
    writeFile(work / "documents/promodata.json", R"({"promoLastLaunch": "17", "promoFrequency": 3})");
    // The answer stops after 2048 of its 8192 bytes and so holds the download open for the kill.
    server.route(std::string(kIconsPath) + "slow.png",
                 {.body = std::string(8192, 'x'), .behaviour = Behaviour::PauseMidBody, .pausesAt = {2048}});

    const pid_t app = start("wait 600000\nquit\n");
    // Reads the folder afresh on each call, so the same check serves before the kill, after it and
    // after the next start.
    auto partFiles = [&] {
        std::vector<std::string> parts;
        for (const std::string& name : entries(work / "cache")) {
            if (name.starts_with(".slow.png.") && name.ends_with(".part")) parts.push_back(name);
        }
        return parts;
    };
    for (int i = 0; i < 3000 && partFiles().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(app, SIGKILL);
    // Waits until the process is gone, so the files listed next can no longer change.
    const AppRun killed = finish(app);
    ASSERT_TRUE(killed.killed);
    // Makes sure there is something to clean up; otherwise the empty list expected at the end
    // would pass for no reason.
    ASSERT_FALSE(partFiles().empty()) << "the kill left the download's part files";

    // What a gallery save killed half-way leaves, and files of the person's own beside it.
    const fs::path pictures = work / "home/Pictures";
    const std::vector<std::string> ours{".colouring-book_picture-3_2026-12-24.partial",
                                        "..colouring-book_picture-3_2026-12-24.partial.0123456789abcdef.tmp"};
    // Near misses of the names above: a foreign name with the same ending, a finished picture, and
    // a hidden file with the right beginning but another ending. Matching only one end of the name
    // would delete some of them.
    const std::vector<std::string> theirs{".holiday.partial", "colouring-book_picture-2_2026-12-24.png",
                                          "..holiday.partial.0123456789abcdef.tmp", ".colouring-book_picture-4.txt"};
    const std::vector<std::string> cacheLeftovers{".promoConfig.json.Ab12Cd.part",
                                                  ".promoConfig.json.0123456789abcdef.tmp"};
    const auto past = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const auto& name : ours) writeFile(pictures / name, "half a picture");
    for (const auto& name : theirs) writeFile(pictures / name, "the person's own");
    for (const auto& name : cacheLeftovers) writeFile(work / "cache" / name, "half a download");
    // Dates are set after all the writing, because a write renews them. The person's files are
    // aged as well, so they must survive by their names and not by being recent.
    for (const auto& name : ours) fs::last_write_time(pictures / name, past);
    for (const auto& name : theirs) fs::last_write_time(pictures / name, past);
    for (const auto& name : cacheLeftovers) fs::last_write_time(work / "cache" / name, past);
    // The rest of the slow answer is let go only now that the killed app is gone, so it cannot
    // complete the part file.
    server.release();

    // The script quits at once, so the leftovers must be removed as part of starting and quitting,
    // without waiting time.
    const AppRun next = run("quit\n");
    ASSERT_EQ(next.exitCode, 0) << console();
    EXPECT_EQ(partFiles(), std::vector<std::string>{}) << "the killed download's part file is gone";
    for (const auto& name : cacheLeftovers) EXPECT_FALSE(fs::exists(work / "cache" / name)) << name;
    for (const auto& name : ours) EXPECT_FALSE(fs::exists(pictures / name)) << name;
    // Compares the content, so a file emptied or rewritten fails as a deleted one does.
    for (const auto& name : theirs) EXPECT_EQ(readFile(pictures / name), "the person's own") << name;
    // The leftovers carry this document's name inside their own, so the clean-up must not take the
    // document with them.
    EXPECT_TRUE(fs::exists(work / "cache/promoConfig.json"));
}

}  // namespace
