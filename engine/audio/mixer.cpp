#include "engine/audio/mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine::audio::detail {
namespace {

constexpr int kFrequency = MIX_DEFAULT_FREQUENCY;
constexpr int kOutputChannels = 2;
constexpr int kDeviceBufferFrames = 1024;
// The dummy driver's thread sleeps one buffer at a time, and closing waits for it: a
// short buffer keeps the decoder's close short. Decoding does not depend on it.
constexpr int kDecoderBufferFrames = 256;

// SDL_mixer reports channel ends through a plain function pointer with no user
// argument, called on its audio thread. This pointer is the only way from there back
// to the flags of the Mixer that owns the output; the callback does nothing else.
std::atomic<std::vector<std::atomic<bool>>*> finishedHook{nullptr};

void onChannelFinished(int mixChannel) {
    auto* flags = finishedHook.load(std::memory_order_acquire);
    if (flags && mixChannel >= 0 && mixChannel < static_cast<int>(flags->size())) {
        (*flags)[static_cast<std::size_t>(mixChannel)].store(true, std::memory_order_release);
    }
}

// SDL_mixer marks a paused channel with SDL's tick count, and a mark of 0 reads as
// "not paused": a pause in the first millisecond after SDL started would be lost.
void pauseMix(int mixChannel) {
    while (SDL_GetTicks64() == 0) SDL_Delay(1);
    Mix_Pause(mixChannel);
}

int mixVolume(float volume) { return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)); }

}  // namespace

struct Samples {
    Mix_Chunk* decoded;
};

void ChunkDeleter::operator()(Samples* chunk) const {
    Mix_FreeChunk(chunk->decoded);
    delete chunk;
}

Mixer::Mixer(Purpose purpose, int channelCount) {
    if (purpose == Purpose::DecodeOnly && !SDL_WasInit(SDL_INIT_AUDIO)) {
        // Headless runs must not touch a real device; the override beats SDL_AUDIODRIVER.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    }
    const bool subsystemUp = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (purpose == Purpose::DecodeOnly) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!subsystemUp) {
        log::warning("audio", std::string("cannot start SDL audio: ") + SDL_GetError());
        return;
    }
    startedSubsystem_ = true;

    const int wanted = MIX_INIT_MP3 | MIX_INIT_OGG;
    if ((Mix_Init(wanted) & MIX_INIT_MP3) == 0) {
        log::warning("audio", std::string("mp3 decoding is not available: ") + Mix_GetError());
    }

    // The mixer is one per process. When it is open already, opening it again with the
    // same format only counts one more user (another format would close it for them),
    // so each Mixer can close its own opening whenever it goes.
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0) {
        frequency = kFrequency;
        format = MIX_DEFAULT_FORMAT;
        channels = kOutputChannels;
    }
    int bufferFrames = purpose == Purpose::Output ? kDeviceBufferFrames : kDecoderBufferFrames;
    if (Mix_OpenAudio(frequency, format, channels, bufferFrames) != 0) {
        log::warning("audio", std::string("cannot open the audio device: ") + Mix_GetError());
        return;
    }
    openedMixer_ = true;
    Mix_QuerySpec(&frequency, &format, &channels);
    frequency_ = frequency;
    bytesPerFrame_ = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    const char* driver = SDL_GetCurrentAudioDriver();
    log::debug("audio", std::string("mixer open on the ") + (driver ? driver : "?") + " driver, " +
                            std::to_string(frequency) + " Hz");

    if (purpose != Purpose::Output) return;
    std::vector<std::atomic<bool>> flags(static_cast<std::size_t>(channelCount));
    finished_.swap(flags);
    std::vector<std::atomic<bool>>* expected = nullptr;
    if (!finishedHook.compare_exchange_strong(expected, &finished_)) {
        log::warning("audio", "another audio output owns the mixer channels; this one stays silent");
        finished_.clear();
        return;
    }
    Mix_AllocateChannels(channelCount);
    Mix_Volume(-1, MIX_MAX_VOLUME);
    Mix_ChannelFinished(&onChannelFinished);
}

Mixer::~Mixer() {
    if (outputs()) {
        Mix_HaltChannel(-1);
        // Mix_ChannelFinished takes the audio lock the callback runs under, so after it
        // returns no callback is running or will run.
        Mix_ChannelFinished(nullptr);
        finishedHook.store(nullptr, std::memory_order_release);
    }
    // No Mix_Quit: it is not counted and would unload the decoders of another Mixer.
    if (openedMixer_) Mix_CloseAudio();
    if (startedSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Chunk Mixer::decode(const std::filesystem::path& file, std::string& error) const {
    if (!opened()) {
        error = "no audio decoder is open";
        return nullptr;
    }
    // SDL_RWFromFile also reaches files packed into an Android app.
    SDL_RWops* source = SDL_RWFromFile(file.string().c_str(), "rb");
    if (!source) {
        error = std::string("cannot open: ") + SDL_GetError();
        return nullptr;
    }
    Mix_Chunk* decoded = Mix_LoadWAV_RW(source, 1);
    if (!decoded) {
        error = std::string("cannot decode: ") + Mix_GetError();
        return nullptr;
    }
    return Chunk(new Samples{decoded});
}

double Mixer::durationMs(const Samples& chunk) const {
    if (frequency_ <= 0 || bytesPerFrame_ <= 0) return 0;
    const double frames = static_cast<double>(chunk.decoded->alen / static_cast<Uint32>(bytesPerFrame_));
    return frames * 1000.0 / frequency_;
}

bool Mixer::play(int channel, Samples& chunk, int loops, float volume, bool paused) {
    const int mixChannel = channel - 1;
    // Halting first (which reports the old end synchronously) and clearing the flag
    // afterwards keeps an end of the previous sound from ending the new one.
    Mix_HaltChannel(mixChannel);
    finished_[static_cast<std::size_t>(mixChannel)].store(false);
    Mix_Volume(mixChannel, mixVolume(volume));
    if (Mix_PlayChannel(mixChannel, chunk.decoded, loops) != mixChannel) {
        log::warning("audio", std::string("SDL_mixer did not play on channel ") + std::to_string(channel) + ": " +
                                  Mix_GetError());
        return false;
    }
    if (paused) pauseMix(mixChannel);
    return true;
}

void Mixer::halt(int channel) {
    Mix_HaltChannel(channel - 1);
    finished_[static_cast<std::size_t>(channel - 1)].store(false);
}

void Mixer::setVolume(int channel, float volume) { Mix_Volume(channel - 1, mixVolume(volume)); }

void Mixer::pauseAll() { pauseMix(-1); }

void Mixer::resumeAll() { Mix_Resume(-1); }

bool Mixer::hasFinished(int channel) const {
    return finished_[static_cast<std::size_t>(channel - 1)].load(std::memory_order_acquire);
}

}  // namespace engine::audio::detail
