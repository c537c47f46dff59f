// sound_check: decodes a finished sound with SDL_mixer, as the app does, and refuses it
// when it would not play as intended.
//
//   sound_check FILE.mp3 --seconds MIN:MAX [--samples N] [--loop]
//
// --samples N  the decoded length must be exactly N samples: the encoder's padding is
//              only removed when its gapless header is written and honoured, and a loop
//              with padding left in would stutter at the seam.
// --loop       the first and last samples must be close to zero, so the seam does not click.
// Every sound must also start and end without a run of silence (leftover encoder delay
// or padding), must not clip and must not be silent. Prints nothing when all is well.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRate = 44100;
// Quieter than this counts as silence (-60 dBFS).
constexpr int kSilence = 33;
// The longest run of silence allowed at either end, in samples (10 ms).
constexpr std::size_t kMaxEdgeSilence = kRate / 100;
// The loudest first or last sample a loop may have (1 % of full scale).
constexpr int kMaxLoopEdge = 328;
// Below this peak a sound is taken for silent (-30 dBFS).
constexpr int kMinPeak = 1036;

struct Options {
    std::string file;
    double minSeconds = 0;
    double maxSeconds = 0;
    std::optional<long> samples;
    bool loop = false;
};

struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const { Mix_FreeChunk(chunk); }
};

// Opens SDL's audio on the dummy driver for as long as it lives: decoding needs an
// opened mixer, but a build must never make a sound.
class QuietMixer {
public:
    QuietMixer()
    {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_AUDIO) != 0)
            throw std::runtime_error(std::string("cannot start SDL audio: ") + SDL_GetError());
        if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 1, 1024) != 0) {
            SDL_Quit();
            throw std::runtime_error(std::string("cannot open the mixer: ") + Mix_GetError());
        }
    }
    ~QuietMixer()
    {
        Mix_CloseAudio();
        SDL_Quit();
    }
    QuietMixer(const QuietMixer&) = delete;
    QuietMixer& operator=(const QuietMixer&) = delete;
};

std::string formatSeconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

double parseNumber(const std::string& text, const std::string& what)
{
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size())
        throw std::invalid_argument(what + " must be a number, got '" + text + "'");
    return value;
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    bool haveSeconds = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue) {
            const std::string range = argv[++i];
            const auto colon = range.find(':');
            if (colon == std::string::npos)
                throw std::invalid_argument("--seconds takes MIN:MAX, got '" + range + "'");
            options.minSeconds = parseNumber(range.substr(0, colon), "--seconds MIN");
            options.maxSeconds = parseNumber(range.substr(colon + 1), "--seconds MAX");
            haveSeconds = true;
        } else if (arg == "--samples" && hasValue) {
            options.samples = static_cast<long>(parseNumber(argv[++i], "--samples"));
        } else if (arg == "--loop") {
            options.loop = true;
        } else if (!arg.starts_with("--") && options.file.empty()) {
            options.file = arg;
        } else {
            throw std::invalid_argument("unexpected argument '" + arg + "'");
        }
    }
    if (options.file.empty() || !haveSeconds)
        throw std::invalid_argument("usage: sound_check FILE --seconds MIN:MAX [--samples N] [--loop]");
    return options;
}

std::size_t leadingSilence(std::span<const std::int16_t> samples)
{
    const auto loud = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return std::abs(s) >= kSilence; });
    return static_cast<std::size_t>(loud - samples.begin());
}

std::size_t trailingSilence(std::span<const std::int16_t> samples)
{
    const auto loud = std::find_if(samples.rbegin(), samples.rend(), [](std::int16_t s) { return std::abs(s) >= kSilence; });
    return static_cast<std::size_t>(loud - samples.rbegin());
}

// Returns the first problem found, or an empty string when the sound is fine.
std::string findProblem(const Options& options, std::span<const std::int16_t> samples)
{
    const long count = static_cast<long>(samples.size());
    const double seconds = double(count) / kRate;
    if (options.samples && count != *options.samples)
        return "decodes to " + std::to_string(count) + " samples instead of " + std::to_string(*options.samples)
            + ": the encoder's gapless header is missing or the decoder ignores it";
    if (seconds < options.minSeconds || seconds > options.maxSeconds)
        return "lasts " + formatSeconds(seconds) + ", outside " + formatSeconds(options.minSeconds) + " to "
            + formatSeconds(options.maxSeconds);
    int peak = 0;
    for (const std::int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    if (peak >= 32767)
        return "clips: lower its peak level";
    if (peak < kMinPeak)
        return "is nearly silent (peak " + std::to_string(peak) + ")";
    if (const auto lead = leadingSilence(samples); lead > kMaxEdgeSilence)
        return "starts with " + std::to_string(lead) + " samples of silence";
    if (const auto trail = trailingSilence(samples); trail > kMaxEdgeSilence)
        return "ends with " + std::to_string(trail) + " samples of silence";
    if (options.loop) {
        const int first = std::abs(int(samples.front()));
        const int last = std::abs(int(samples.back()));
        if (first > kMaxLoopEdge || last > kMaxLoopEdge)
            return "loops with a click: first sample " + std::to_string(samples.front()) + ", last sample "
                + std::to_string(samples.back());
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parseOptions(argc, argv);
        QuietMixer mixer;
        SDL_RWops* file = SDL_RWFromFile(options.file.c_str(), "rb");
        if (!file)
            throw std::runtime_error("cannot open " + options.file + ": " + SDL_GetError());
        std::unique_ptr<Mix_Chunk, ChunkDeleter> chunk(Mix_LoadWAV_RW(file, 1));
        if (!chunk)
            throw std::runtime_error("cannot decode " + options.file + ": " + Mix_GetError());
        const std::span<const std::int16_t> samples(reinterpret_cast<const std::int16_t*>(chunk->abuf),
            chunk->alen / sizeof(std::int16_t));
        if (samples.empty())
            throw std::runtime_error(options.file + " decodes to nothing");
        if (const std::string problem = findProblem(options, samples); !problem.empty())
            throw std::runtime_error(options.file + " " + problem);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sound_check: %s\n", e.what());
        return 1;
    }
}
