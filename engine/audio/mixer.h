#pragma once
// SDL2_mixer under the channel model (internal to engine/audio): opens SDL audio and
// the mixer, decodes files into chunks and, when it owns an output device, forwards
// channel operations and collects the ends SDL2_mixer reports.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace engine::audio::detail {

using Chunk = std::unique_ptr<Samples, ChunkDeleter>;

class Mixer {
public:
    enum class Purpose {
        Output,      ///< the system's audio driver; channels play through SDL2_mixer
        DecodeOnly,  ///< SDL's dummy driver, opened only so that files can be decoded
    };

    /// Failures are logged; check opened() and outputs().
    Mixer(Purpose purpose, int channelCount);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    /// True when files can be decoded.
    bool opened() const { return frequency_ > 0; }
    /// True when channels play on a device.
    bool outputs() const { return !finished_.empty(); }

    /// The whole file decoded to the mixer's format; null with `error` set when it cannot be read.
    Chunk decode(const std::filesystem::path& file, std::string& error) const;
    /// Length of a decoded chunk in milliseconds.
    double durationMs(const Samples& chunk) const;

    // Output only; channels are numbered 1..N as in the model.
    /// Replaces whatever plays on the channel; false when SDL2_mixer refused.
    bool play(int channel, Samples& chunk, int loops, float volume, bool paused);
    void halt(int channel);
    void setVolume(int channel, float volume);
    void pauseAll();
    void resumeAll();
    /// True once SDL2_mixer reported the end of what play() started on the channel.
    bool hasFinished(int channel) const;

private:
    bool startedSubsystem_ = false;
    bool openedMixer_ = false;
    int frequency_ = 0;
    int bytesPerFrame_ = 0;
    // One flag per channel, set from SDL2_mixer's audio thread.
    std::vector<std::atomic<bool>> finished_;
};

}  // namespace engine::audio::detail
