/*
 * Plays sounds on numbered channels, from 1, and reports how each one ended. A channel's end comes
 * from the mixer when the device plays it, and otherwise from the clock and the sound's length, so
 * timing works without an audio device too. play(), stop(), release() and poll() all close a
 * channel through end(), which only queues the completion; poll() delivers the queue and must be
 * called regularly for handlers to run. Channels, the pause state and the mixer are shared by all
 * these calls.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/mixer.h"
#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"

namespace engine::audio {

struct Audio::Channel {
    SoundHandle sound;  // null while idle
    std::function<void(bool)> onComplete;
    double startMs = 0;  // clock time of the first pass, moved on by pauses
    int loops = 0;
    float volume = 1;
    bool onDevice = false;  // SDL_mixer plays it and reports its end

    bool active() const { return sound != nullptr; }
};

Audio::Audio(const Clock& clock, UnhandledErrors& errors, Backend backend, int channelCount)
    : clock_(clock), errors_(errors) {
    if (channelCount < 1) throw ProgrammingError("an audio system needs at least one channel");
    channels_.resize(static_cast<std::size_t>(channelCount));
    if (backend == Backend::Device) {
        mixer_ = std::make_unique<detail::Mixer>(detail::Mixer::Purpose::Output, channelCount);
        outputs_ = mixer_->outputs();
        if (!outputs_) {
            log::warning("audio", "no audio device; sounds are silent");
            mixer_.reset();  // release the real driver; a decoder opens with the first sound
        }
    }
}

// Called before each decode, and the only place that opens a mixer once the constructor has left
// none.
detail::Mixer& Audio::decoder() {
    // Without an output the mixer is only a decoder, opened on SDL's dummy driver when
    // the first sound loads: a run that plays nothing opens no audio device at all.
    if (!mixer_) {
        mixer_ = std::make_unique<detail::Mixer>(detail::Mixer::Purpose::DecodeOnly, channelCount());
        if (!mixer_->opened()) log::warning("audio", "no audio decoder; every sound loads empty");
    }
    return *mixer_;
}

// Playback is halted first, so that the mixer no longer reads samples when they are freed below.
Audio::~Audio() {
    if (outputs_) {
        for (int c = 1; c <= channelCount(); ++c) {
            if (at(c).onDevice) mixer_->halt(c);
        }
    }
    // Handles may outlive this object; their samples must go while the mixer is open.
    for (auto& weak : loaded_) {
        if (auto sound = weak.lock()) {
            sound->chunk_.reset();
            sound->loaded_ = false;
            sound->durationMs_ = 0;
        }
    }
}

int Audio::channelCount() const { return static_cast<int>(channels_.size()); }

SoundHandle Audio::loadSound(const std::filesystem::path& file) { return load(file, "sound"); }

SoundHandle Audio::loadStream(const std::filesystem::path& file) { return load(file, "stream"); }

SoundHandle Audio::load(const std::filesystem::path& file, const char* what) {
    // Handed back even when decoding fails, with no samples and not marked as loaded, so callers
    // get a handle they can play either way.
    SoundHandle sound(new Sound(file));
    std::string error;
    detail::Chunk chunk = decoder().decode(file, error);
    if (!chunk) {
        log::warning("audio", std::string(what) + " " + file.string() + " plays silently: " + error);
        return sound;
    }
    sound->durationMs_ = mixer_->durationMs(*chunk);
    sound->loaded_ = true;
    // Headless, only the length matters; the samples are dropped at once.
    if (outputs_) sound->chunk_ = std::move(chunk);
    // Drops entries whose sounds are gone, so the list the destructor walks doesn't grow with
    // every load.
    std::erase_if(loaded_, [](const std::weak_ptr<Sound>& weak) { return weak.expired(); });
    loaded_.push_back(sound);
    return sound;
}

// Ends every channel playing the sound before freeing its samples, which the mixer may still be
// reading. Other handles to the same sound stay valid but find it empty; the caller's own becomes
// null.
void Audio::release(SoundHandle& sound) {
    if (!sound) return;
    for (int c = 1; c <= channelCount(); ++c) {
        if (at(c).sound == sound) end(c, isOver(at(c)));
    }
    sound->chunk_.reset();
    sound->loaded_ = false;
    sound->durationMs_ = 0;
    sound.reset();
}

int Audio::play(const SoundHandle& sound, PlayOptions options) {
    if (options.loops < kLoopForever) throw ProgrammingError("loop count below -1");
    if (options.channel != 0) at(options.channel);  // validates
    // A channel named by the caller is taken over even if busy; otherwise the first free one from
    // `firstFreeFrom` on is used, and 0 is returned when there is none.
    const int channel = options.channel != 0 ? options.channel : findFreeChannel(options.firstFreeFrom);
    if (channel == 0) {
        log::debug("audio", "no free channel from " + std::to_string(options.firstFreeFrom) + " on");
        return 0;
    }
    Channel& slot = at(channel);
    // A free channel can still hold a sound that has run out but hasn't been polled. Closing it
    // here queues its completion as finished, while one cut short is reported as not completed.
    if (slot.active()) end(channel, isOver(slot));

    // A released or missing sound still occupies the channel for no time, so its
    // completion runs like any other.
    slot.sound = sound ? sound : SoundHandle(new Sound({}));
    slot.onComplete = std::move(options.onComplete);
    slot.startMs = modelNowMs();
    slot.loops = options.loops;
    // When this is false, because there is no output, no samples or the mixer refuses, the clock
    // alone decides when the channel is over.
    slot.onDevice = outputs_ && slot.sound->chunk_ &&
                    mixer_->play(channel, *slot.sound->chunk_, slot.loops, slot.volume, paused_);
    return channel;
}

void Audio::stop(int channel) {
    if (channel == 0) {
        for (int c = 1; c <= channelCount(); ++c) stop(c);
        return;
    }
    const Channel& slot = at(channel);
    if (slot.active()) end(channel, isOver(slot));
}

bool Audio::isPlaying(int channel) const {
    const Channel& slot = at(channel);
    return slot.active() && !isOver(slot);
}

int Audio::findFreeChannel(int from) const {
    at(from);  // validates
    for (int c = from; c <= channelCount(); ++c) {
        if (!isPlaying(c)) return c;
    }
    return 0;
}

void Audio::setVolume(float volume, int channel) {
    if (channel == 0) {
        for (int c = 1; c <= channelCount(); ++c) setVolume(volume, c);
        return;
    }
    Channel& slot = at(channel);
    // NaN keeps the current volume. It also compares unequal to everything, so the warning below
    // still appears.
    float clamped = std::isnan(volume) ? slot.volume : std::clamp(volume, 0.0f, 1.0f);
    if (clamped != volume) {
        log::warning("audio", "volume " + std::to_string(volume) + " of channel " + std::to_string(channel) +
                                  " is outside 0..1; using " + std::to_string(clamped));
    }
    slot.volume = clamped;
    if (outputs_) mixer_->setVolume(channel, clamped);
}

float Audio::volume(int channel) const { return at(channel).volume; }

void Audio::pauseAll() {
    if (paused_) return;
    paused_ = true;
    pausedAtMs_ = clock_.nowMs();
    if (outputs_) mixer_->pauseAll();
}

void Audio::resumeAll() {
    if (!paused_) return;
    // Moving the start by the length of the pause keeps the position: a sound started at 1,000,
    // paused at 3,000 and resumed at 8,000 gets start 6,000 and is still 2,000 ms in. One started
    // during the pause has start 3,000 and moves to 8,000, its beginning.
    const double pausedForMs = clock_.nowMs() - pausedAtMs_;
    for (auto& slot : channels_) {
        if (slot.active()) slot.startMs += pausedForMs;
    }
    paused_ = false;
    if (outputs_) mixer_->resumeAll();
}

void Audio::poll() {
    for (int c = 1; c <= channelCount(); ++c) {
        if (at(c).active() && isOver(at(c))) end(c, true);
    }
    // Handlers may play, stop or release; what they cause is delivered next time.
    std::vector<std::function<void()>> due;
    // The swap empties the queue before any handler runs, so handlers can add to it without
    // disturbing the loop.
    due.swap(pendingCompletions_);
    for (auto& completion : due) errors_.guard("audio", completion);
}

bool Audio::isOver(const Channel& slot) const {
    if (slot.onDevice) {
        // The channel number comes from the slot's position in the array, so `slot` must be an
        // element of channels_ and not a copy.
        const auto index = static_cast<int>(&slot - channels_.data()) + 1;
        return mixer_->hasFinished(index);
    }
    // An endless loop of an empty sound isn't caught here: its length below is 0, so it is over at
    // once.
    if (slot.loops == kLoopForever && slot.sound->durationMs() > 0) return false;
    // `loops` counts repeats after the first pass: a 500 ms sound with 2 loops lasts 1,500 ms.
    const double lengthMs = slot.sound->durationMs() * (slot.loops + 1);
    return modelNowMs() >= slot.startMs + lengthMs;
}

// Callers work out `completed` with isOver() beforehand, since the slot is cleared here. The
// callback moves into the queue, so it outlasts the slot and the channel can be reused at once.
void Audio::end(int channel, bool completed) {
    Channel& slot = at(channel);
    if (slot.onDevice) mixer_->halt(channel);
    if (slot.onComplete) {
        pendingCompletions_.push_back([callback = std::move(slot.onComplete), completed] { callback(completed); });
    }
    slot.sound.reset();
    slot.onComplete = nullptr;
    slot.onDevice = false;
}

Audio::Channel& Audio::at(int channel) {
    return const_cast<Channel&>(static_cast<const Audio&>(*this).at(channel));
}

const Audio::Channel& Audio::at(int channel) const {
    if (channel < 1 || channel > channelCount()) {
        throw ProgrammingError("audio channel " + std::to_string(channel) + " is outside 1.." +
                               std::to_string(channelCount()));
    }
    return channels_[static_cast<std::size_t>(channel - 1)];
}

// Stands still during a pause, so clock-timed channels don't run out while paused.
double Audio::modelNowMs() const { return paused_ ? pausedAtMs_ : clock_.nowMs(); }

}  // namespace engine::audio
