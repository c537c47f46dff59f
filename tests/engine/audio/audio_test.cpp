/*
 * Checks the audio channels: which one a sound gets, when it ends, what its completion reports and
 * how volume, pause and release act on it. Most tests use the headless backend, where a sound's
 * end follows from the virtual clock, and the last one compares the device backend with
 * SDL_mixer's own channels. Sounds are short tones written to a temporary folder before the tests
 * run. Completions are delivered by poll(), never by play() or stop(), so a test advances the
 * clock, polls and then looks at what was recorded.
 */
#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "tests/test_names.h"

namespace engine::audio {
namespace {

namespace fs = std::filesystem;

// At this rate 100 ms are exactly 4410 frames and 250 ms are 11025, so the tones have exact
// lengths.
constexpr int kSampleRate = 44100;

// Writes the lowest byte first, as WAV files require: 44100 is 0xAC44 and goes out in four bytes
// as 44 AC 00 00.
void putLE(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A mono 16-bit PCM file with a quiet 440 Hz tone lasting `ms`.
void writeTone(const fs::path& file, int ms) {
    // The product is computed as an int, so ms must stay below about 48 seconds.
    const auto frames = static_cast<std::uint32_t>(kSampleRate * ms / 1000);
    const std::uint32_t dataBytes = frames * 2;
    std::ofstream out(file, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. A 100 ms tone has 8820 data bytes, so 8856 is written.
    putLE(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    // Length of the format fields that follow, up to the bits per sample.
    putLE(out, 16, 4);
    putLE(out, 1, 2);  // PCM
    putLE(out, 1, 2);  // mono
    putLE(out, kSampleRate, 4);
    // Bytes per second: one channel of two bytes per sample. The next two fields are the bytes per
    // frame and the bits per sample.
    putLE(out, kSampleRate * 2, 4);
    putLE(out, 2, 2);
    putLE(out, 16, 2);
    out.write("data", 4);
    putLE(out, dataBytes, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double sample = 2000 * std::sin(2 * M_PI * 440 * i / kSampleRate);
        // Going through int16_t first keeps the bit pattern of negative samples: −2 is written as
        // 0xFFFE.
        putLE(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(sample)), 2);
    }
}

// Records what each completion reported, in order.
struct Completions {
    std::vector<bool> seen;
    // The callback points back at this object, which must therefore stay in place until the last
    // completion has run.
    std::function<void(bool)> recorder() {
        return [this](bool completed) { seen.push_back(completed); };
    }
};

class AudioTest : public ::testing::Test {
protected:
    // Runs once per suite, not once per test. The parameterised suites below inherit it, so each
    // writes the files anew after the suite before it has removed them.
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("audio_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        writeTone(dir_ / "tone100.wav", 100);
        writeTone(dir_ / "tone250.wav", 250);
        // Starts with the right tag but has no valid chunks, so the decoder has to reject it; a
        // missing file fails earlier.
        std::ofstream(dir_ / "broken.wav", std::ios::binary) << "RIFF????WAVEfmt not really a sound";
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    fs::path file(const char* name) const { return dir_ / name; }

    // Lets `ms` pass and runs one poll, as the frame loop would.
    void pass(double ms) {
        // The clock moves before the poll so that sounds ending within `ms` complete in this call.
        // pass(0) only polls.
        clock.advanceBy(ms);
        audio->poll();
    }

    std::unique_ptr<Audio> makeAudio(int channels) {
        return std::make_unique<Audio>(clock, errors, Backend::Headless, channels);
    }

    // Static because the suite's set-up runs before any fixture object exists.
    static inline fs::path dir_;
    Clock clock{ClockMode::Virtual, 0};
    UnhandledErrors errors;
    // Must stay below clock and errors, since makeAudio() passes both to the new Audio.
    std::unique_ptr<Audio> audio = makeAudio(kDefaultChannelCount);
};

TEST_F(AudioTest, LoadedSoundKnowsItsLength) {
    auto tone = audio->loadSound(file("tone100.wav"));
    ASSERT_FALSE(tone->empty());
    EXPECT_NEAR(tone->durationMs(), 100, 0.5);
    EXPECT_NEAR(audio->loadStream(file("tone250.wav"))->durationMs(), 250, 0.5);
    EXPECT_FALSE(audio->hasDevice());
    EXPECT_EQ(audio->channelCount(), kDefaultChannelCount);
}

// The mixer is shared by the process; one Audio going must not close it for another.
TEST_F(AudioTest, AudioOutlivingAnotherStillDecodes) {
    auto second = makeAudio(4);
    audio.reset();
    EXPECT_NEAR(second->loadSound(file("tone100.wav"))->durationMs(), 100, 0.5);
}

TEST_F(AudioTest, FirstFreeChannelSkipsBusyOnesAndAnswersZeroWhenAllAreBusy) {
    audio = makeAudio(4);
    auto tone = audio->loadSound(file("tone100.wav"));
    EXPECT_EQ(audio->play(tone, {.channel = 3}), 3);
    // firstFreeFrom names the lowest channel to consider, which keeps the channels below it out of
    // the search.
    EXPECT_EQ(audio->play(tone, {.firstFreeFrom = 2}), 2);
    EXPECT_EQ(audio->play(tone, {.firstFreeFrom = 2}), 4);  // 3 is busy
    // Channels 2 to 4 are busy. Channel 1 is free but lies below the start of the search, so the
    // answer is 0, which is no valid channel number.
    EXPECT_EQ(audio->findFreeChannel(2), 0);
    EXPECT_EQ(audio->play(tone, {.firstFreeFrom = 2}), 0);
    EXPECT_EQ(audio->findFreeChannel(1), 1);  // the search from 1 still sees channel 1

    pass(100);  // every sound has run out
    EXPECT_EQ(audio->play(tone, {.firstFreeFrom = 2}), 2);
}

TEST_F(AudioTest, ChannelFreedByTimeIsReusedBeforeThePollThatEndsIt) {
    Completions first;
    auto tone = audio->loadSound(file("tone100.wav"));
    audio->play(tone, {.channel = 2, .onComplete = first.recorder()});
    clock.advanceBy(100);  // no poll yet
    // The answer comes from the clock, so the channel counts as free although its completion has
    // not been delivered yet.
    EXPECT_FALSE(audio->isPlaying(2));
    EXPECT_EQ(audio->play(tone, {.firstFreeFrom = 2}), 2);
    audio->poll();
    EXPECT_EQ(first.seen, std::vector<bool>{true});  // it ran out; the new play did not cut it
}

TEST_F(AudioTest, VolumeBelongsToTheChannelAndSurvivesPlays) {
    auto tone = audio->loadSound(file("tone100.wav"));
    // The volume comes first, then the channel.
    audio->setVolume(0.3f, 3);  // before anything played there
    EXPECT_EQ(audio->play(tone, {.channel = 3}), 3);
    EXPECT_FLOAT_EQ(audio->volume(3), 0.3f);
    pass(200);
    audio->play(tone, {.channel = 3});
    EXPECT_FLOAT_EQ(audio->volume(3), 0.3f);
    EXPECT_FLOAT_EQ(audio->volume(2), 1.0f);

    // Channel 0 stands for all channels here; the next line then raises channel 1 alone.
    audio->setVolume(0, 0);  // every channel
    audio->setVolume(1, 1);
    EXPECT_FLOAT_EQ(audio->volume(1), 1.0f);
    EXPECT_FLOAT_EQ(audio->volume(3), 0.0f);
    EXPECT_FLOAT_EQ(audio->volume(16), 0.0f);
}

TEST_F(AudioTest, VolumeOutsideTheRangeIsClampedWithAWarning) {
    // The warning goes to standard output, so the capture has to start before the calls that cause
    // it.
    testing::internal::CaptureStdout();
    audio->setVolume(1.5f, 2);
    audio->setVolume(-1, 4);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(audio->volume(2), 1.0f);
    EXPECT_FLOAT_EQ(audio->volume(4), 0.0f);
    EXPECT_NE(output.find("[engine/audio] warning"), std::string::npos) << output;
}

struct LoopCase {
    // Extra passes after the first: 2 gives three passes of 100 ms, so the sound ends at 300 ms.
    int loops;
    double lastPlayingMs;  // still playing here
    double endedMs;        // over here (0: never within the test)
};

class AudioLoopTest : public AudioTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(AudioLoopTest, PlaysOncePlusTheExtraPasses) {
    const LoopCase c = GetParam();
    Completions done;
    auto tone = audio->loadSound(file("tone100.wav"));
    audio->play(tone, {.channel = 1, .loops = c.loops, .onComplete = done.recorder()});

    pass(c.lastPlayingMs);
    EXPECT_TRUE(audio->isPlaying(1));
    EXPECT_TRUE(done.seen.empty());
    // The endless case has no end to check; it has only shown that the sound still plays after 600
    // passes.
    if (c.endedMs > 0) {
        // Only the rest of the time, for example 300 − 299 = 1 ms, which pins the end down to the
        // millisecond.
        pass(c.endedMs - c.lastPlayingMs);
        EXPECT_FALSE(audio->isPlaying(1));
        EXPECT_EQ(done.seen, std::vector<bool>{true});
    }
}

// Test names allow only letters, digits and underscores, so the endless case gets a word instead
// of its number.
INSTANTIATE_TEST_SUITE_P(Loops, AudioLoopTest,
                         ::testing::Values(LoopCase{0, 99, 100}, LoopCase{2, 299, 300},
                                           LoopCase{kLoopForever, 60'000, 0}),
                         [](const auto& testCase) { return testCase.param.loops == kLoopForever ? std::string("forever") : "loops" + std::to_string(testCase.param.loops); });

TEST_F(AudioTest, CompletionComesOnceFromPoll) {
    Completions done;
    auto tone = audio->loadSound(file("tone100.wav"));
    audio->play(tone, {.channel = 2, .onComplete = done.recorder()});
    clock.advanceBy(150);
    EXPECT_TRUE(done.seen.empty()) << "completions wait for poll()";
    audio->poll();
    // Polling again, at once and much later, must not repeat the completion.
    audio->poll();
    pass(1000);
    EXPECT_EQ(done.seen, std::vector<bool>{true});
}

TEST_F(AudioTest, StoppedOrReplacedSoundCompletesWithFalse) {
    Completions stopped;
    Completions replaced;
    auto tone = audio->loadSound(file("tone250.wav"));
    audio->play(tone, {.channel = 2, .onComplete = stopped.recorder()});
    audio->play(tone, {.channel = 3, .onComplete = replaced.recorder()});
    pass(50);
    audio->stop(2);
    // Playing on a busy channel cuts the old sound off, which reports false just like a stop.
    audio->play(tone, {.channel = 3});
    EXPECT_FALSE(audio->isPlaying(2));
    EXPECT_TRUE(stopped.seen.empty()) << "not from inside stop()";
    pass(0);
    // Runs past the 250 ms at which the cut sounds would have ended, to show that they do not
    // report a second time.
    pass(1000);
    EXPECT_EQ(stopped.seen, std::vector<bool>{false});
    EXPECT_EQ(replaced.seen, std::vector<bool>{false});
}

TEST_F(AudioTest, StopAllEndsEveryChannel) {
    Completions done;
    auto tone = audio->loadSound(file("tone100.wav"));
    audio->play(tone, {.channel = 1, .loops = kLoopForever, .onComplete = done.recorder()});
    // Fills channels 2, 3 and 4, which makes four completions together with the endless sound on
    // channel 1.
    for (int i = 0; i < 3; ++i) audio->play(tone, {.firstFreeFrom = 2, .onComplete = done.recorder()});
    // Without a channel, stop() ends them all.
    audio->stop();
    for (int c = 1; c <= audio->channelCount(); ++c) EXPECT_FALSE(audio->isPlaying(c)) << "channel " << c;
    audio->poll();
    // Round brackets matter: four times false. Braces would make a list of two values.
    EXPECT_EQ(done.seen, std::vector<bool>(4, false));
}

TEST_F(AudioTest, ReleaseStopsOnlyTheChannelsOfThatSound) {
    Completions released;
    Completions other;
    auto tone = audio->loadSound(file("tone250.wav"));
    // A second handle to the same sound. release() clears only the handle it is given, but the
    // sound behind both is emptied.
    auto copy = tone;
    // Loaded from the same file but a separate object, so releasing the tone must leave it
    // playing.
    auto music = audio->loadStream(file("tone250.wav"));
    audio->play(tone, {.channel = 2, .onComplete = released.recorder()});
    audio->play(tone, {.channel = 4, .onComplete = released.recorder()});
    audio->play(music, {.channel = 1, .onComplete = other.recorder()});

    audio->release(tone);
    EXPECT_EQ(tone, nullptr);
    EXPECT_TRUE(copy->empty());
    EXPECT_FALSE(audio->isPlaying(2));
    EXPECT_FALSE(audio->isPlaying(4));
    EXPECT_TRUE(audio->isPlaying(1));
    audio->poll();
    EXPECT_EQ(released.seen, std::vector<bool>(2, false));
    EXPECT_TRUE(other.seen.empty());
}

TEST_F(AudioTest, CompletionMayReleaseItsSoundAndPlayAnother) {
    auto jingle = audio->loadSound(file("tone100.wav"));
    auto next = audio->loadSound(file("tone250.wav"));
    // Starts at −1 because 0 is a real answer from play(), meaning that no channel was free.
    int nextChannel = -1;
    audio->play(jingle, {.firstFreeFrom = 2, .onComplete = [&](bool) {
                             // Runs inside poll(), so both the release and the new play happen
                             // while the channels are being processed. The finished sound's
                             // channel must already be free by then, hence the 2 expected below.
                             audio->release(jingle);
                             nextChannel = audio->play(next, {.firstFreeFrom = 2});
                         }});
    pass(100);
    EXPECT_EQ(jingle, nullptr);
    EXPECT_EQ(nextChannel, 2);
    EXPECT_TRUE(audio->isPlaying(2));
    EXPECT_EQ(errors.reportedCount(), 0u);
}

class AudioBadFileTest : public AudioTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AudioBadFileTest, GivesASilentSoundAndAWarning) {
    testing::internal::CaptureStdout();
    auto sound = audio->loadSound(file(GetParam()));
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->empty());
    EXPECT_NE(output.find("[engine/audio] warning"), std::string::npos) << output;
    EXPECT_NE(output.find(GetParam()), std::string::npos) << "names the file: " << output;

    Completions done;
    // An empty sound still gets its channel but is over at once, even when looped for ever. Its
    // completion reports true, as for a sound that ran out, so callers waiting for the end are not
    // left hanging.
    EXPECT_EQ(audio->play(sound, {.channel = 1, .loops = kLoopForever, .onComplete = done.recorder()}), 1);
    EXPECT_FALSE(audio->isPlaying(1));
    audio->poll();
    EXPECT_EQ(done.seen, std::vector<bool>{true});
}

INSTANTIATE_TEST_SUITE_P(Files, AudioBadFileTest, ::testing::Values("missing.wav", "broken.wav"),
                         [](const auto& testCase) { return test_names::readable(testCase.param); });

TEST_F(AudioTest, ReleasedHandleStillPlaysHarmlessly) {
    auto tone = audio->loadSound(file("tone100.wav"));
    audio->release(tone);
    // The first release has set the handle to null, so this one and the play below work on a null
    // sound.
    audio->release(tone);
    Completions done;
    EXPECT_EQ(audio->play(tone, {.firstFreeFrom = 2, .onComplete = done.recorder()}), 2);
    audio->poll();
    EXPECT_EQ(done.seen, std::vector<bool>{true});
}

TEST_F(AudioTest, ThrowingCompletionIsReportedAndOthersStillRun) {
    std::vector<UnhandledError> reported;
    errors.addListener([&](const UnhandledError& e) {
        reported.push_back(e);
        return true;
    });
    Completions done;
    auto tone = audio->loadSound(file("tone100.wav"));
    // Ends in the same poll as the sound on channel 3, whose completion must run in spite of the
    // exception.
    audio->play(tone, {.channel = 2, .onComplete = [](bool) { throw std::runtime_error("boom"); }});
    audio->play(tone, {.channel = 3, .onComplete = done.recorder()});
    pass(100);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].message, "boom");
    EXPECT_EQ(reported[0].where, "audio");
    EXPECT_EQ(done.seen, std::vector<bool>{true});
}

TEST_F(AudioTest, PauseHoldsEveryChannel) {
    auto tone = audio->loadSound(file("tone100.wav"));
    audio->play(tone, {.channel = 2});
    pass(50);
    audio->pauseAll();
    audio->play(tone, {.channel = 3});  // started while paused: waits too
    // Far longer than either sound: paused time must not count towards their length.
    pass(10'000);
    EXPECT_TRUE(audio->isPlaying(2));
    EXPECT_TRUE(audio->isPlaying(3));
    audio->resumeAll();
    // Channel 2 had 50 ms left and ends now; channel 3 has played only half of its 100 ms and
    // needs the 50 ms that follow.
    pass(50);
    EXPECT_FALSE(audio->isPlaying(2));
    EXPECT_TRUE(audio->isPlaying(3));
    pass(50);
    EXPECT_FALSE(audio->isPlaying(3));
}

TEST_F(AudioTest, ChannelOutsideTheRangeIsAProgrammingError) {
    auto tone = audio->loadSound(file("tone100.wav"));
    // Channels run from 1 to 16 by default, so 17 is the first one past the end.
    EXPECT_THROW(audio->play(tone, {.channel = 17}), ProgrammingError);
    EXPECT_THROW(audio->play(tone, {.firstFreeFrom = 0}), ProgrammingError);
    EXPECT_THROW(audio->play(tone, {.channel = 2, .loops = -2}), ProgrammingError);
    // Channel 0 would mean all channels in this call, so the range check is tried with −1;
    // isPlaying() needs a single channel and refuses 0 as well.
    EXPECT_THROW(audio->setVolume(1, -1), ProgrammingError);
    EXPECT_THROW((void)audio->isPlaying(0), ProgrammingError);
    EXPECT_THROW(Audio(clock, errors, Backend::Headless, 0), ProgrammingError);
}

// The device backend on SDL's dummy driver: it plays nothing audible, but SDL_mixer's
// channels show what the model forwarded, and halting a Mix channel from outside
// stands in for a sound that ran out on the audio thread.
TEST_F(AudioTest, DeviceBackendForwardsToSdlMixer) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The old Audio goes first. Plain assignment would build the new one while the old one still
    // existed, and SDL must read the driver name set above when the device opens.
    audio.reset();
    audio = std::make_unique<Audio>(clock, errors, Backend::Device);
    if (!audio->hasDevice()) GTEST_SKIP() << "SDL's dummy audio driver did not open";
    // An argument of −1 only asks for the number of mixer channels and changes nothing.
    EXPECT_EQ(Mix_AllocateChannels(-1), kDefaultChannelCount);

    Completions endedByMixer;
    Completions stopped;
    auto tone = audio->loadSound(file("tone100.wav"));
    audio->setVolume(0.5f, 3);
    EXPECT_EQ(audio->play(tone, {.channel = 3, .loops = kLoopForever, .onComplete = endedByMixer.recorder()}), 3);
    // SDL_mixer counts channels from 0, so channel 3 here is its channel 2.
    EXPECT_EQ(Mix_Playing(2), 1);
    // A volume of −1 only reads the current one; 0.5 has become half of the mixer's maximum.
    EXPECT_EQ(Mix_Volume(2, -1), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(Mix_Playing(1), 0);

    Mix_HaltChannel(2);
    // By the clock this endless sound would never end, so the end must have been learned from the
    // mixer. It counts as run out and reports true, unlike the stop() below.
    EXPECT_FALSE(audio->isPlaying(3));
    audio->poll();
    EXPECT_EQ(endedByMixer.seen, std::vector<bool>{true});

    audio->play(tone, {.channel = 5, .loops = kLoopForever, .onComplete = stopped.recorder()});
    audio->pauseAll();
    EXPECT_EQ(Mix_Paused(4), 1);
    audio->resumeAll();
    audio->stop(5);
    EXPECT_EQ(Mix_Playing(4), 0);
    audio->poll();
    EXPECT_EQ(stopped.seen, std::vector<bool>{false});

    audio.reset();
    // Holds only if no other user of SDL audio is left in the process at this point.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the device is closed with the Audio";
    ::unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace engine::audio
