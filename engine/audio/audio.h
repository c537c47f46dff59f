#pragma once
// Audio channels: sounds play on numbered channels 1..N, each with its own volume.
// One channel model (which sound, since when, how many loops, volume) answers every
// question; with a device it also drives SDL2_mixer, headless it follows the clock.

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {
class Clock;
class UnhandledErrors;
}  // namespace engine

namespace engine::audio {

namespace detail {
class Mixer;
/// Samples as the mixer decoded them; only the mixer knows its library's type (mixer.cpp).
struct Samples;
struct ChunkDeleter {
    void operator()(Samples* chunk) const;
};
}  // namespace detail

/// A decoded sound file. Made only by Audio::loadSound / loadStream; held by handle.
class Sound {
public:
    /// True when the file could not be loaded or the sound was released: it plays silently, with no length.
    bool empty() const { return !loaded_; }
    /// Length of one pass in milliseconds; 0 when empty.
    double durationMs() const { return durationMs_; }
    const std::filesystem::path& path() const { return path_; }

private:
    friend class Audio;
    explicit Sound(std::filesystem::path path) : path_(std::move(path)) {}

    std::filesystem::path path_;
    double durationMs_ = 0;
    bool loaded_ = false;
    std::unique_ptr<detail::Samples, detail::ChunkDeleter> chunk_;  // null without a device
};

using SoundHandle = std::shared_ptr<Sound>;

enum class Backend {
    Device,    ///< SDL2_mixer output (windowed runs); falls back to Headless when no device opens
    Headless,  ///< no output; channels end when the clock passes the sound's length
};

inline constexpr int kDefaultChannelCount = 16;
inline constexpr int kLoopForever = -1;

struct PlayOptions {
    int channel = 0;        ///< 1..N; 0 = the first free channel from `firstFreeFrom` on
    int firstFreeFrom = 1;  ///< where the search for a free channel starts
    int loops = 0;          ///< extra passes after the first; kLoopForever = until stopped
    /// Called once from poll() when the sound ends: true when it ran out, false when stopped or replaced.
    std::function<void(bool completed)> onComplete = {};
};

/// Channel numbers outside 1..channelCount() are a programming error (ProgrammingError).
class Audio {
public:
    /// `clock` and `errors` must outlive the Audio. Throws ProgrammingError when channelCount < 1.
    Audio(const Clock& clock, UnhandledErrors& errors, Backend backend, int channelCount = kDefaultChannelCount);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    /// Decodes a short sound. A missing or broken file logs a warning and gives an empty sound.
    SoundHandle loadSound(const std::filesystem::path& file);
    /// Same as loadSound for long files such as music (see the note below the class).
    SoundHandle loadStream(const std::filesystem::path& file);
    /// Stops the channels playing `sound`, frees its samples and resets the handle; other copies turn empty.
    void release(SoundHandle& sound);

    /// Starts `sound` (empty or null: silent, ends at the next poll). Returns the channel, 0 when none was free.
    int play(const SoundHandle& sound, PlayOptions options = {});
    /// Stops one channel, or every channel for 0; their completions follow at the next poll().
    void stop(int channel = 0);
    /// True from play() until the sound has run out or was stopped; paused sounds count as playing.
    bool isPlaying(int channel) const;
    /// The first channel from `from` on that is not playing; 0 when all are busy.
    int findFreeChannel(int from = 1) const;

    /// Sets the volume (0..1, clamped) of one channel, or of every channel for 0. Kept across plays.
    void setVolume(float volume, int channel);
    float volume(int channel) const;
    int channelCount() const;
    /// True when sound reaches an output device; false headless or when the device did not open.
    bool hasDevice() const { return outputs_; }

    /// Holds every channel where it is (application suspend); sounds started meanwhile wait too.
    void pauseAll();
    void resumeAll();

    /// Once per frame on the event thread: ends sounds that ran out and delivers completions.
    void poll();

private:
    struct Channel;
    SoundHandle load(const std::filesystem::path& file, const char* what);
    detail::Mixer& decoder();
    bool isOver(const Channel& channel) const;
    void end(int channel, bool completed);
    Channel& at(int channel);
    const Channel& at(int channel) const;
    double modelNowMs() const;  // the clock as channels see it: frozen while paused

    const Clock& clock_;
    UnhandledErrors& errors_;
    std::unique_ptr<detail::Mixer> mixer_;  ///< null until a device opens or a sound loads
    bool outputs_ = false;
    std::vector<Channel> channels_;
    std::vector<std::function<void()>> pendingCompletions_;
    std::vector<std::weak_ptr<Sound>> loaded_;  // emptied before the mixer closes
    bool paused_ = false;
    double pausedAtMs_ = 0;
};

}  // namespace engine::audio

// Why it is shaped this way
// -------------------------
// Channels are numbers because the app addresses them by number: music on 1, clicks on
// "the first free channel from 2 on", a quieter channel 3. Volumes belong to the
// channel, not to the sound, so a setting chosen before anything plays still holds.
// The channel model is the single source of truth in both backends. Headless runs
// compute each channel's end from the sound's decoded length and the engine clock,
// so a scripted run with the virtual clock behaves the same on every machine. With a
// device, SDL2_mixer reports ends on its audio thread; that only sets a flag, and
// poll() turns flags into completions on the event thread, where every other handler
// runs (through UnhandledErrors, so a throwing completion is reported, not fatal).
// Completions are never called from inside play(), stop() or release(): they wait
// for poll(), so a handler may freely start, stop or release sounds.
// Streams are decoded whole like sounds: SDL2_mixer streams only one music at a time,
// and the app also plays streams on sound channels.
//
//     audio::Audio audio(clock, errors, audio::Backend::Device);
//     auto music = audio.loadStream("Resource/Sounds/music1.mp3");
//     auto click = audio.loadSound("Resource/Sounds/navigation.mp3");
//     audio.setVolume(0.3f, 1);
//     if (!audio.isPlaying(1)) audio.play(music, {.channel = 1, .loops = audio::kLoopForever});
//     audio.play(click, {.firstFreeFrom = 2});
//     auto jingle = audio.loadSound("Resource/Sounds/rate.mp3");
//     audio.play(jingle, {.firstFreeFrom = 2, .onComplete = [&](bool) { audio.release(jingle); }});
//     // every frame:
//     audio.poll();
