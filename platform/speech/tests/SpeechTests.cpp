#include "platform/foundation/Device.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/speech/AudioOutput.h"
#include "platform/speech/AVAudioSession.h"
#include "platform/speech/AVSpeechSynthesizer.h"
#include "platform/speech/AVSpeechUtterance.h"
#include "platform/speech/Speech.h"
#include "platform/speech/SpeechJournal.h"

#include <gtest/gtest.h>

#include <thread>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using objc::Strong;

namespace {

constexpr double kWait = 30.0; // generous: the sanitizer build synthesises slowly

// A parsed WAV file. The format fields may be filled in even when valid is false, so check valid
// before relying on them.
struct Wav {
    bool valid = false;
    int channels = 0;
    int bits = 0;
    int sampleRate = 0;
    std::vector<int16_t> samples;

    // Root mean square of the samples, the measure of loudness used to tell speech from silence.
    // No samples gives 0 rather than a division by zero, so a WAV with only a header counts as
    // silent.
    double rms() const {
        if (samples.empty()) return 0;
        double sum = 0;
        for (int16_t s : samples) sum += static_cast<double>(s) * s;
        return std::sqrt(sum / static_cast<double>(samples.size()));
    }
};

// Reads a little-endian number by starting at its highest byte and shifting the lower ones in. The
// bytes 22 56 00 00 (hex) become 0x56 * 256 + 0x22 = 22050. Nothing is checked against the end of
// b, so the caller must make sure that at + bytes fits.
uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}

// Accepts only the plain layout with a 44-byte header and the data chunk directly after the format
// chunk. Anything else, a missing file included, comes back with valid still false.
Wav loadWav(const std::string& devicePath) {
    std::ifstream in(device::path(devicePath), std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wav w;
    // The size test comes first because the fixed offsets read below reach up to byte 43.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 || b.compare(36, 4, "data") != 0)
        return w;
    // The RIFF size leaves out its own first 8 bytes, and format 1 is PCM. Ten samples make 20
    // data bytes, a file of 64 bytes and a RIFF size of 56.
    if (le(b, 4, 4) != b.size() - 8 || le(b, 20, 2) != 1) return w;
    w.channels = static_cast<int>(le(b, 22, 2));
    w.sampleRate = static_cast<int>(le(b, 24, 4));
    w.bits = static_cast<int>(le(b, 34, 2));
    uint32_t data = le(b, 40, 4);
    if (data != b.size() - 44) return w;
    w.samples.resize(data / 2);
    // The bytes are copied as they lie, which suits a little-endian host. An empty vector may have
    // a null data pointer, hence the test.
    if (data) std::memcpy(w.samples.data(), b.data() + 44, data);
    w.valid = true;
    return w;
}

// Takes a host path, unlike loadWav, which maps a device path itself. A file that cannot be opened
// reads as an empty string.
std::string readHostFile(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Queues one sentence and returns without waiting. The local reference to the utterance ends here;
// the queued request holds its own until the sentence is done.
void speak(AVSpeechSynthesizer* synth, const std::string& text, float rate = AVSpeechUtteranceDefaultSpeechRate) {
    auto u = AVSpeechUtterance::utteranceWithString(text);
    u->setRate(rate);
    synth->speakUtterance(u.get());
}

class SpeechTest : public ::testing::Test {
protected:
    // The environment, the device root and the audio session all belong to the process, so each is
    // set again here and a test does not inherit what the one before it left.
    void SetUp() override {
        setenv("PARLUME_NO_AUDIO", "1", 1);
        char dir[] = "/tmp/parlume-speech-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        device::setRoot(root_);
        // MessagesThroughTheRuntimeSpeak relies on this category: it expects to find it in the
        // journal without having set it.
        AVAudioSession::sharedInstance()->setCategory(AVAudioSessionCategorySoloAmbient, 0, nullptr);
        AVAudioSession::sharedInstance()->setActive(false, nullptr);
    }
    // The wait must come before the removal: a worker still busy with a sentence would write into
    // the folder while it is being deleted, or create it again.
    void TearDown() override {
        EXPECT_TRUE(speech::waitUntilIdle(kWait));
        std::filesystem::remove_all(root_);
    }
    std::string root_;
};

TEST_F(SpeechTest, SentenceIsJournaledWithItsSessionAndAudibleAudio) {
    auto* session = AVAudioSession::sharedInstance();
    // Starts out holding an object, so the check below proves that a successful call clears the
    // error rather than merely leaving it alone.
    Strong<objc::Object> error = objc::make<objc::NSObject>();
    ASSERT_TRUE(session->setCategory(AVAudioSessionCategoryPlayback, AVAudioSessionCategoryOptionMixWithOthers, &error));
    EXPECT_FALSE(error);
    ASSERT_TRUE(session->setActive(true, nullptr));

    auto synth = objc::make<AVSpeechSynthesizer>();
    speak(synth, "New Mail notification from: Anna, Lunch?", AVSpeechUtteranceMinimumSpeechRate);
    // A later change of the session does not rewrite what was already asked for.
    session->setCategory(AVAudioSessionCategoryAmbient, 0, nullptr);
    ASSERT_TRUE(speech::waitUntilIdle(kWait));
    EXPECT_FALSE(synth->isSpeaking());

    auto entries = speech::readJournal();
    ASSERT_EQ(entries.size(), 1u);
    const auto& e = entries[0];
    EXPECT_EQ(e.text, "New Mail notification from: Anna, Lunch?");
    EXPECT_EQ(e.rate, AVSpeechUtteranceMinimumSpeechRate);
    EXPECT_EQ(e.category, "AVAudioSessionCategoryPlayback");
    EXPECT_EQ(e.options, 1u);
    EXPECT_TRUE(e.active);
    EXPECT_FALSE(e.stopped);
    // Numbering starts at 1 in an empty folder. The journal holds the path as the device sees it,
    // which loadWav maps to the host.
    EXPECT_EQ(e.wavPath, "/var/log/speech/0001.wav");
    // The delay stays at -1 when no sample was made, so zero or more shows that the engine
    // delivered audio.
    EXPECT_GE(e.firstSampleDelay, 0.0);
    // A value this large can only be seconds since 1970, not a reading of a clock that starts at
    // boot.
    EXPECT_GT(e.time, 1.6e9);

    Wav w = loadWav(e.wavPath);
    ASSERT_TRUE(w.valid);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.sampleRate, 22050);
    // At 80 words per minute the sentence takes seconds, and it is not silence.
    EXPECT_GT(w.samples.size(), static_cast<size_t>(2 * w.sampleRate));
    // Full scale is 32767, so this asks for about one percent of it: far above silence, yet not
    // tied to the exact voice.
    EXPECT_GT(w.rms(), 300.0);

    // The journal is one line per entry.
    std::string journal = readHostFile(device::path(speech::kJournalPath));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 1);
    EXPECT_EQ(journal.back(), '\n');
}

TEST_F(SpeechTest, RateSetsTheVoiceSpeed) {
    struct Case {
        float rate;
        int wpm;
    };
    for (Case c : {Case{-1.0f, 80}, {0.0f, 80}, {0.25f, 128}, {0.5f, 175}, {0.75f, 313}, {1.0f, 450}, {7.0f, 450}, {NAN, 175}})
        EXPECT_EQ(speech::wordsPerMinute(c.rate), c.wpm) << c.rate;

    auto u = AVSpeechUtterance::utteranceWithString("x");
    EXPECT_EQ(u->rate(), AVSpeechUtteranceDefaultSpeechRate);
    u->setRate(-3.0f);
    EXPECT_EQ(u->rate(), AVSpeechUtteranceMinimumSpeechRate);
    u->setRate(3.0f);
    EXPECT_EQ(u->rate(), AVSpeechUtteranceMaximumSpeechRate);

    // The slowest rate makes the same sentence several times longer than the fastest.
    auto synth = objc::make<AVSpeechSynthesizer>();
    speak(synth, "The quick brown fox jumps over the lazy dog.", AVSpeechUtteranceMinimumSpeechRate);
    speak(synth, "The quick brown fox jumps over the lazy dog.", AVSpeechUtteranceMaximumSpeechRate);
    ASSERT_TRUE(speech::waitUntilIdle(kWait));
    auto entries = speech::readJournal();
    ASSERT_EQ(entries.size(), 2u);
    size_t slow = loadWav(entries[0].wavPath).samples.size();
    size_t fast = loadWav(entries[1].wavPath).samples.size();
    EXPECT_GT(slow, 3 * fast);
}

TEST_F(SpeechTest, SentencesOfSeveralSynthesizersAreSpokenInTheOrderAsked) {
    std::vector<Strong<AVSpeechSynthesizer>> synths;
    for (int i = 0; i < 3; ++i) synths.push_back(objc::make<AVSpeechSynthesizer>());
    std::vector<std::string> asked;
    for (int i = 0; i < 9; ++i) {
        asked.push_back("sentence number " + std::to_string(i + 1));
        // The index runs 0, 2, 1, 0, 2, 1 and so on, so neighbouring sentences belong to different
        // synthesizers. Speaking them grouped by synthesizer would change the order and fail the
        // checks below.
        speak(synths[static_cast<size_t>(i * 2 % 3)], asked.back());
    }
    ASSERT_TRUE(speech::waitUntilIdle(kWait));
    auto entries = speech::readJournal();
    ASSERT_EQ(entries.size(), asked.size());
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(entries[i].text, asked[i]);
        char wav[64];
        std::snprintf(wav, sizeof wav, "/var/log/speech/%04zu.wav", i + 1);
        // The worker finishes the WAV and the line of one sentence before it takes the next, so
        // file numbers follow the order of asking too.
        EXPECT_EQ(entries[i].wavPath, wav);
    }
    for (auto& s : synths) EXPECT_FALSE(s->isSpeaking());
}

TEST_F(SpeechTest, ReleasedSynthesizerStillFinishesItsSentence) {
    objc::Weak<AVSpeechSynthesizer> weakSynth;
    objc::Weak<AVSpeechUtterance> weakUtterance;
    {
        auto synth = objc::make<AVSpeechSynthesizer>();
        auto u = AVSpeechUtterance::utteranceWithString("Dropped right away, spoken anyway.");
        weakSynth = objc::Weak<AVSpeechSynthesizer>(synth);
        weakUtterance = objc::Weak<AVSpeechUtterance>(u);
        // Held, so that the sentence is still waiting when its synthesiser goes,
        // however fast the worker would have said it.
        speech::holdSpeaking(true);
        synth->speakUtterance(u.get());
        EXPECT_TRUE(synth->isSpeaking());
    }
    speech::holdSpeaking(false);
    ASSERT_TRUE(speech::waitUntilIdle(kWait));
    auto entries = speech::readJournal();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "Dropped right away, spoken anyway.");
    EXPECT_GT(loadWav(entries[0].wavPath).rms(), 300.0);
    // Once spoken, nothing holds them any longer.
    EXPECT_FALSE(weakSynth.lock());
    EXPECT_FALSE(weakUtterance.lock());
}

// Run in a process of its own by the next test: asks for a sentence, then exits at once.
TEST(SpeechExit, AskAndExit) {
    // Without the variable this is an ordinary run of the whole program, where exiting here would
    // end the other tests as well.
    const char* root = std::getenv("PARLUME_SPEECH_EXIT_ROOT");
    if (!root) GTEST_SKIP() << "run by ProcessThatExitsRightAfterAskingStillJournals";
    device::setRoot(root);
    auto synth = objc::make<AVSpeechSynthesizer>();
    speak(synth, "said on the way out");
    // std::exit runs the worker's exit handler, which gives queued sentences up to ten seconds to
    // finish before it stops the thread. Locals are not destroyed, so the synthesizer is still
    // held at this point.
    std::exit(0);
}

TEST_F(SpeechTest, ProcessThatExitsRightAfterAskingStillJournals) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Set in the child only. It also inherits the variable from SetUp that turns the audio
        // device off.
        setenv("PARLUME_SPEECH_EXIT_ROOT", root_.c_str(), 1);
        // Starting the program afresh gives the child its own worker and exit handler; a bare fork
        // would carry over the parent's state without its thread.
        execl("/proc/self/exe", "speech_tests", "--gtest_filter=SpeechExit.AskAndExit", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers copied from the parent, and
        // 127 makes the status check below fail.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto entries = speech::readJournal();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "said on the way out");
    // The sentence must have been spoken, not just noted: one cut off at exit would still have its
    // line but little or no sound.
    EXPECT_GT(loadWav(entries[0].wavPath).rms(), 300.0);
}

// Text without words never reaches the engine, but the rest of the path runs as usual: a line is
// appended and a WAV with a header and no samples is written, so its loudness is 0.
TEST_F(SpeechTest, EmptySentenceIsJournaledWithNothingAudible) {
    auto synth = objc::make<AVSpeechSynthesizer>();
    for (const char* text : {"", "   \n\t "}) speak(synth, text);
    ASSERT_TRUE(speech::waitUntilIdle(kWait));
    auto entries = speech::readJournal();
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& e : entries) {
        Wav w = loadWav(e.wavPath);
        ASSERT_TRUE(w.valid) << e.wavPath;
        EXPECT_LT(w.rms(), 1.0);
    }
    EXPECT_EQ(entries[0].text, "");
}

TEST_F(SpeechTest, TextThatIsNotUtf8StillMakesAReadableLine) {
    auto synth = objc::make<AVSpeechSynthesizer>();
    // None of these three bytes is valid UTF-8 where it stands. The reader drops lines with
    // invalid UTF-8, so without the replacement made on writing the entry would be missing. Just
    // the ASCII parts are compared, which leaves the replacement character open.
    speak(synth, std::string("caf\xe9 \xff\xfe ok"));
    ASSERT_TRUE(speech::waitUntilIdle(kWait));
    auto entries = speech::readJournal();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].text.find("caf"), std::string::npos);
    EXPECT_NE(entries[0].text.find(" ok"), std::string::npos);
}

TEST_F(SpeechTest, StopCutsTheSentenceDropsTheQueueAndReportsOnTheMainLoop) {
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "This is a long sentence that keeps the voice busy for a while. ";
    for (AVSpeechBoundary boundary : {AVSpeechBoundaryImmediate, AVSpeechBoundaryWord}) {
        SCOPED_TRACE(boundary);
        // The second round needs an empty journal again, as it too expects exactly two entries.
        std::filesystem::remove_all(device::path("/var/log"));
        auto stopped = objc::make<AVSpeechSynthesizer>();
        auto other = objc::make<AVSpeechSynthesizer>();
        std::vector<std::string> finished, cancelled;
        for (auto* s : {stopped.get(), other.get()}) {
            s->setDidFinish([&](AVSpeechUtterance* u) { finished.push_back(u->speechString()); });
            s->setDidCancel([&](AVSpeechUtterance* u) { cancelled.push_back(u->speechString()); });
        }
        // Stops from inside the worker once the first samples exist, so the cut
        // always lands in the middle of the long sentence.
        // The stop waits until all three sentences are queued, or a slow main thread
        // would queue "never spoken" after it.
        std::atomic<bool> stopResult{false};
        std::atomic<bool> queued{false};
        speech::setFirstSampleObserver([&, boundary](double) {
            // Clearing the observer from within itself works because the worker calls it through
            // its own shared copy and with its lock released. It also keeps the observer from
            // firing again for the third sentence.
            speech::setFirstSampleObserver(nullptr);
            while (!queued) std::this_thread::yield();
            // Runs on the worker thread, inside the engine's callback. It only sets a flag for the
            // sentence being spoken; the buffer in hand is still kept, and the cut comes at a
            // later callback.
            stopResult = stopped->stopSpeakingAtBoundary(boundary);
        });
        speak(stopped, longText);
        speak(stopped, "never spoken");
        speak(other, "spoken after the stop");
        queued = true;
        ASSERT_TRUE(speech::waitUntilIdle(kWait));
        EXPECT_TRUE(stopResult);
        EXPECT_FALSE(stopped->isSpeaking());
        // With nothing queued or being spoken for this synthesizer, there is nothing to stop and
        // the answer is false.
        EXPECT_FALSE(stopped->stopSpeakingAtBoundary(boundary));

        auto entries = speech::readJournal();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_TRUE(entries[0].stopped);
        // Less than one second at 22050 samples per second: an immediate stop keeps the first
        // buffer, a stop at a word keeps what comes before the next word. The uncut text would
        // last far longer.
        EXPECT_LT(loadWav(entries[0].wavPath).samples.size(), static_cast<size_t>(22050));
        EXPECT_EQ(entries[1].text, "spoken after the stop");
        EXPECT_FALSE(entries[1].stopped);

        // The callbacks wait for the main loop.
        EXPECT_TRUE(finished.empty() && cancelled.empty());
        NSRunLoop::mainRunLoop()->runOnce();
        // The queued sentence comes first because the stop reports what it dropped straight away,
        // while the one being spoken is reported only when the worker has finished with it.
        EXPECT_EQ(cancelled, (std::vector<std::string>{"never spoken", longText}));
        EXPECT_EQ(finished, (std::vector<std::string>{"spoken after the stop"}));
    }
}

TEST_F(SpeechTest, MessagesThroughTheRuntimeSpeak) {
    using objc::operator""_sel;
    Strong<objc::Object> synth = objc::class_createInstance(objc::objc_getClass("AVSpeechSynthesizer"));
    ASSERT_TRUE(synth);
    synth = objc::send<Strong<objc::Object>>(synth, "init"_sel);
    Strong<objc::Object> u = objc::class_createInstance(objc::objc_getClass("AVSpeechUtterance"));
    u = objc::send<Strong<objc::Object>>(u, "initWithString:"_sel, NSString::string("through messages").get());
    objc::send(u, "setRate:"_sel, AVSpeechUtteranceMaximumSpeechRate);
    EXPECT_EQ(objc::send<float>(u, "rate"_sel), AVSpeechUtteranceMaximumSpeechRate);
    objc::send(synth, "speakUtterance:"_sel, u.get());
    Strong<objc::Object> session =
        objc::send<Strong<objc::Object>>(static_cast<objc::Object*>(objc::objc_getClass("AVAudioSession")), "sharedInstance"_sel);
    EXPECT_EQ(session.get(), AVAudioSession::sharedInstance());
    Strong<objc::Object> error;
    EXPECT_TRUE(objc::send<bool>(session, "setCategory:withOptions:error:"_sel,
                                 NSString::string("AVAudioSessionCategoryPlayback").get(), 1UL, &error));
    EXPECT_TRUE(objc::send<bool>(session, "setActive:error:"_sel, true, &error));
    EXPECT_FALSE(objc::send<bool>(session, "setCategory:withOptions:error:"_sel, static_cast<NSString*>(nullptr), 1UL, &error));
    auto category = objc::cast<NSString>(objc::send<Strong<objc::Object>>(session, "category"_sel));
    ASSERT_TRUE(category);
    EXPECT_EQ(category->str(), "AVAudioSessionCategoryPlayback");
    ASSERT_TRUE(speech::waitUntilIdle(kWait));
    auto entries = speech::readJournal();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].rate, AVSpeechUtteranceMaximumSpeechRate);
    EXPECT_EQ(entries[0].category, "AVAudioSessionCategorySoloAmbient"); // as it stood when asked
}

TEST_F(SpeechTest, UnknownCategoryIsRefusedAndLeavesTheSession) {
    auto* session = AVAudioSession::sharedInstance();
    ASSERT_TRUE(session->setCategory(AVAudioSessionCategoryPlayback, AVAudioSessionCategoryOptionMixWithOthers, nullptr));
    // The refused call passes options 0, so a session that took the options before rejecting the
    // name would show up in the last check.
    EXPECT_FALSE(session->setCategory("NoSuchCategory", 0, nullptr));
    EXPECT_EQ(session->category(), AVAudioSessionCategoryPlayback);
    EXPECT_EQ(session->categoryOptions(), AVAudioSessionCategoryOptionMixWithOthers);
}

TEST_F(SpeechTest, SpeechGoesOnWhenTheAudioDeviceOpens) {
    // SDL's dummy driver accepts and consumes samples without hardware.
    unsetenv("PARLUME_NO_AUDIO");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto synth = objc::make<AVSpeechSynthesizer>();
    speak(synth, "Hi.", AVSpeechUtteranceMaximumSpeechRate);
    // The worker opens its output on its own thread while speaking, so the environment may change
    // only after it is idle.
    ASSERT_TRUE(speech::waitUntilIdle(kWait));
    setenv("PARLUME_NO_AUDIO", "1", 1);
    speak(synth, "closed again", AVSpeechUtteranceMaximumSpeechRate); // closes the device
    ASSERT_TRUE(speech::waitUntilIdle(kWait));
    unsetenv("SDL_AUDIODRIVER");
    auto entries = speech::readJournal();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_GT(loadWav(entries[0].wavPath).rms(), 300.0);
}

// Without any sound output the audio libraries are not asked (they would only print
// their failures into SpringBoard's log); any sign of one and they are.
TEST(AudioOutput, TriesOnlyWhereSoundOutputMayExist) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::set<std::string> files;
        bool playback;
        bool expected;
    };
    const Case cases[] = {
        {"nothing at all", {}, {}, false, false},
        {"a runtime folder without sockets", {{"XDG_RUNTIME_DIR", "/run/user/1"}}, {"/run/user/1"}, false, false},
        {"an empty driver choice", {{"SDL_AUDIODRIVER", ""}}, {}, false, false},
        {"a driver chosen", {{"SDL_AUDIODRIVER", "dummy"}}, {}, false, true},
        {"a remote sound server", {{"PULSE_SERVER", "tcp:host"}}, {}, false, true},
        {"a PulseAudio socket", {{"XDG_RUNTIME_DIR", "/run/user/1"}}, {"/run/user/1/pulse/native"}, false, true},
        {"a PipeWire socket", {{"XDG_RUNTIME_DIR", "/run/user/1"}}, {"/run/user/1/pipewire-0"}, false, true},
        {"an ALSA playback device", {}, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dirAsked;
        bool may = speech::detail::AudioOutput::soundOutputMayExist(
            [&](const char* name) {
                auto it = c.env.find(name);
                return it == c.env.end() ? nullptr : it->second.c_str();
            },
            [&](const std::string& path) { return c.files.count(path) > 0; },
            [&](const std::string& dir) {
                dirAsked = dir;
                return c.playback;
            });
        EXPECT_EQ(may, c.expected);
        if (c.playback) { EXPECT_EQ(dirAsked, "/dev/snd"); }
    }
}

// Journal files written by hand: what a reader must survive.
TEST(SpeechJournal, ReaderSkipsDamagedLines) {
    const std::string good =
        R"({"text":"Hello","rate":0,"category":"AVAudioSessionCategoryPlayback","options":1,"active":true,"wav":"/var/log/speech/0001.wav","time":1700000000.5,"firstSampleDelay":0.01})";
    const char* damaged[] = {
        "garbage",
        R"({"text":"cut off","rate":0,"categ)",
        R"(["text","an array"])",
        R"({"rate":0.5})", // no text
        R"({"text":42})",
        R"({"text":"bad rate","rate":"fast"})",
        R"({"text":"negative options","options":-1})",
        R"({"text":"fractional options","options":1.5})",
        R"({"text":"bad wav","wav":7})",
        R"({"text":"bad time","time":null})",
        "{\"text\":\"bad utf8 \xff\"}",
        "\x00\x01\x02",
        "   ",
    };
    std::string journal = good + "\n";
    for (const char* d : damaged) journal += std::string(d) + "\n";
    journal += R"({"text":"minimal"})"
               "\n";
    journal += good; // the last line may lack its line end

    auto entries = speech::parseJournal(journal);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "Hello");
    EXPECT_EQ(entries[0].rate, 0.0f);
    EXPECT_EQ(entries[0].category, "AVAudioSessionCategoryPlayback");
    EXPECT_EQ(entries[0].options, 1u);
    EXPECT_TRUE(entries[0].active);
    EXPECT_EQ(entries[0].wavPath, "/var/log/speech/0001.wav");
    EXPECT_DOUBLE_EQ(entries[0].time, 1700000000.5);
    EXPECT_EQ(entries[1].text, "minimal");
    EXPECT_EQ(entries[1].wavPath, "");
    EXPECT_EQ(entries[2].text, "Hello");

    // A written line reads back as it was.
    speech::SpokenEntry e{
        "say \"this\"\nplease", 0.25f, "AVAudioSessionCategoryAmbient", 3, false, "/var/log/speech/0002.wav", 12.5, 0.002, true};
    auto back = speech::parseJournal(speech::detail::journalLine(e, 22050, 10));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].text, e.text);
    EXPECT_EQ(back[0].rate, e.rate);
    EXPECT_EQ(back[0].category, e.category);
    EXPECT_EQ(back[0].options, e.options);
    EXPECT_EQ(back[0].wavPath, e.wavPath);
    EXPECT_EQ(back[0].stopped, true);
}

// Adds nothing to the fixture; it gives the multi-process test a suite name of its own to filter
// by.
class SpeechFilesTest : public SpeechTest {};

// Several processes append to one journal and number WAVs in one folder.
TEST_F(SpeechFilesTest, ProcessesNeverInterleaveLinesOrShareWavNames) {
    const std::string journal = device::path(speech::kJournalPath);
    const std::string folder = device::path(speech::kAudioFolder);
    ASSERT_TRUE(speech::detail::makeFolders(folder));
    { std::ofstream(folder + "/0007.wav") << "old"; }

    constexpr int kProcesses = 4, kLines = 100;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kLines; ++i) {
                speech::SpokenEntry e;
                e.text = std::string(3000, static_cast<char>('a' + p)) + std::to_string(i);
                e.wavPath = speech::detail::writeNumberedWav(folder, std::vector<int16_t>(16, 1), 22050);
                ok = ok && !e.wavPath.empty() && speech::detail::appendLine(journal, speech::detail::journalLine(e, 22050, 16));
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto entries = speech::parseJournal(readHostFile(journal));
    ASSERT_EQ(entries.size(), static_cast<size_t>(kProcesses * kLines));
    std::set<std::string> names;
    for (const auto& e : entries) {
        EXPECT_EQ(e.text.find_first_not_of(e.text[0]), 3000u); // one writer's letters only
        names.insert(e.wavPath);
    }
    EXPECT_EQ(names.size(), entries.size());
    EXPECT_EQ(names.count("0007.wav"), 0u);
    EXPECT_EQ(*names.begin(), "0008.wav"); // numbering goes on after the highest present
    // No temporary file is left behind.
    for (const auto& f : std::filesystem::directory_iterator(folder)) EXPECT_NE(f.path().filename().string()[0], '.') << f.path();
}

// The journal, its WAVs and their pruning reach the device's folders as the device
// does: a link in the root leads inside it, so a host folder beside the root, named
// by absolute or climbing links, is never written, listed or pruned.
TEST_F(SpeechFilesTest, LinksInTheDeviceNeverLeadTheJournalOutOfIt) {
    namespace fs = std::filesystem;
    char dir[] = "/tmp/parlume-speech-outside-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string outside = dir;
    fs::create_directories(outside + "/audio");
    std::ofstream(outside + "/audio/0001.wav") << "host audio";
    std::ofstream(outside + "/journal") << "host journal\n";
    auto outsideState = [&] {
        std::map<std::string, std::string> out;
        for (auto& e : fs::recursive_directory_iterator(outside)) {
            std::string& content = out[e.path().string()];
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), {});
        }
        return out;
    };
    const auto before = outsideState();
    struct Link {
        const char* at;
        std::string target;
    };
    struct Case {
        const char* what;
        std::vector<Link> links;
    };
    const std::string climb = "../../../../../../../../../../.." + outside;
    const Case cases[] = {
        {"log folder linked to a host folder", {{"/var/log", outside}}},
        {"log folder climbing out", {{"/var/log", climb}}},
        {"audio folder and journal linked to host entries",
         {{"/var/log/speech", outside + "/audio"}, {"/var/log/speech.jsonl", outside + "/journal"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        device::setRoot(root_ + "/case" + std::to_string(n++));
        // The device's own folder of that name, where its absolute links lead.
        fs::create_directories(device::path(outside + "/audio"));
        for (const Link& l : c.links) {
            fs::create_directories(fs::path(device::path(l.at)).parent_path());
            fs::create_symlink(l.target, device::path(l.at));
        }
        const std::string folder = device::path(speech::kAudioFolder);
        speech::SpokenEntry e;
        e.text = "inside";
        e.wavPath = speech::detail::writeNumberedWav(folder, std::vector<int16_t>(16, 1), 22050);
        EXPECT_FALSE(e.wavPath.empty()) << c.what;
        EXPECT_TRUE(speech::detail::appendLine(device::path(speech::kJournalPath), speech::detail::journalLine(e, 22050, 16)))
            << c.what;
        speech::detail::pruneWavs(folder, 0, 0);
        EXPECT_EQ(outsideState(), before) << c.what;
        // What was written is in the device, where its links lead inside the root.
        auto entries = speech::readJournal();
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].text, "inside") << c.what;
    }
    device::setRoot(root_);
    fs::remove_all(outside);
}

} // namespace

namespace {

TEST(SpeechLimits, ASentenceOverItsLimitIsCutAtAWordBoundary) {
    struct Case {
        std::string text;
        size_t limit;
        std::string spoken;
    };
    const Case cases[] = {
        {"short enough", 100, "short enough"},
        {"exactly ten", 11, "exactly ten"},
        {"aaa bbb ccc", 7, "aaa bbb"},                                         // the limit falls on a space
        {"aaa bbb ccc", 9, "aaa bbb"},                                         // inside a word: that word goes
        {"aaa   bbb", 5, "aaa"},                                               // and the spaces before it
        {"unbreakableword", 6, "unbrea"},                                      // one word fills it all
        {"a " + std::string(100, 'x'), 80, "a " + std::string(78, 'x')},       // no word is that long
        {"caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9", 9, "caf\xC3\xA9 caf\xC3\xA9"}, // characters, not bytes
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},                   // never half a character
        {"\xC3\xA9\xA9\xA9" + std::string(8, '\x80'), 3, "\xC3\xA9\xA9\xA9"},  // stray continuation bytes count
        {"", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(speech::limitSentence(c.text, c.limit), c.spoken) << c.text << " / " << c.limit;
}

TEST(SpeechLimits, TheJournalKeepsOnlyTheNewestWavsWithinItsBudget) {
    char dir[] = "/tmp/parlume-wavs-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string folder = dir;
    // The temporary stream closes at the end of the statement, so the file has its full size
    // before anything is pruned.
    auto make = [&](const char* name, size_t bytes) { std::ofstream(folder + "/" + name) << std::string(bytes, 'w'); };
    make("0001.wav", 100);
    make("0002.wav", 100);
    make("0003.wav", 300);
    make("0004.wav", 100);
    make("0005.wav", 100);
    // Larger than the 450-byte budget used below, which shows that files without a numbered WAV
    // name are neither counted nor removed.
    make("notes.txt", 5000);
    auto names = [&] {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename());
        return out;
    };
    EXPECT_EQ(speech::detail::pruneWavs(folder, 10, 10000), 0u);
    // Five files against a limit of four: only 0001.wav has to go, while the 700 bytes are well
    // within the budget.
    EXPECT_EQ(speech::detail::pruneWavs(folder, 4, 10000), 1u);
    EXPECT_EQ(names(), (std::set<std::string>{"0002.wav", "0003.wav", "0004.wav", "0005.wav", "notes.txt"}));
    // By bytes: the newest that fit, and nothing older than the first that does not.
    EXPECT_EQ(speech::detail::pruneWavs(folder, 10, 450), 2u);
    // Counting from the newest, 100 + 100 fits into 450, but the 300 of 0003.wav would make 500.
    // It goes, and 0002.wav goes with it although its 100 bytes would still have fitted.
    EXPECT_EQ(names(), (std::set<std::string>{"0004.wav", "0005.wav", "notes.txt"}));
    std::filesystem::remove_all(folder);
}

} // namespace

TEST_F(SpeechTest, ASentenceOverTheLimitIsSpokenCutAndItsAudioBounded) {
    std::string text;
    while (text.size() < speech::maxSpokenCharacters() + 1000) text += "word" + std::to_string(text.size() % 7) + " ";
    auto synth = objc::make<AVSpeechSynthesizer>();
    speak(synth, text, AVSpeechUtteranceMaximumSpeechRate);
    // Waits longer than kWait because this is the longest sentence the limit lets through.
    ASSERT_TRUE(speech::waitUntilIdle(120));
    auto entries = speech::readJournal();
    ASSERT_EQ(entries.size(), 1u);
    const std::string& spoken = entries[0].text;
    EXPECT_LE(spoken.size(), speech::maxSpokenCharacters());
    // The text is ASCII, so bytes equal characters, and each word with its space takes 6. Cutting
    // back to a word boundary therefore loses only a few characters.
    EXPECT_GT(spoken.size(), speech::maxSpokenCharacters() - 10);
    EXPECT_EQ(text.compare(0, spoken.size(), spoken), 0);
    EXPECT_EQ(text[spoken.size()], ' ') << "cut at a word boundary";
    Wav w = loadWav(entries[0].wavPath);
    ASSERT_TRUE(w.valid);
    // The worker stops keeping samples at seconds times rate, so the WAV may reach the bound but
    // not pass it.
    EXPECT_LE(static_cast<double>(w.samples.size()), speech::maxSpokenSeconds() * w.sampleRate);
}

namespace {

TEST(SpeechBacklog, SpeakingTimeIsTheCharactersAtTheRatesSpeed) {
    // Five characters a word: 80 words a minute at the slowest rate, 450 at the fastest.
    EXPECT_DOUBLE_EQ(speech::speakingSeconds("one two  three\nfour", AVSpeechUtteranceMinimumSpeechRate), 19 * 60.0 / 400);
    EXPECT_DOUBLE_EQ(speech::speakingSeconds("caf\xC3\xA9", AVSpeechUtteranceMaximumSpeechRate), 4 * 60.0 / 2250);
    EXPECT_DOUBLE_EQ(speech::speakingSeconds("", 0), 0);
    // Only what is spoken counts.
    std::string many(3 * speech::maxSpokenCharacters(), 'a');
    EXPECT_DOUBLE_EQ(speech::speakingSeconds(many, 0), static_cast<double>(speech::maxSpokenCharacters()) * 60 / 400);
}

// A burst queued while the worker is held, so that what the bound does depends on
// the sentences alone. 49 characters at the slowest rate take 7.35 s, the summary's
// seven 1.05 s: within 30 s wait the summary and the three newest.
TEST_F(SpeechTest, ABacklogOverItsBoundSkipsTheOldestAndSaysHowManyInstead) {
    speech::setBacklogBound(30, [](size_t n) { return std::to_string(n) + " more"; });
    auto synth = objc::make<AVSpeechSynthesizer>();
    std::vector<std::string> cancelled;
    synth->setDidCancel([&](AVSpeechUtterance* u) { cancelled.push_back(u->speechString()); });
    std::vector<std::string> asked;
    for (int i = 1; i <= 20; ++i) {
        asked.push_back("sentence " + std::to_string(100 + i) + " of a burst of twenty, all one length");
        ASSERT_EQ(asked.back().size(), 49u);
    }
    speech::holdSpeaking(true);
    for (const std::string& text : asked) {
        auto u = AVSpeechUtterance::utteranceWithString(text);
        u->setRate(AVSpeechUtteranceMinimumSpeechRate);
        synth->speakUtterance(u);
    }
    speech::setBacklogBound(0, nullptr); // the bound works as sentences are asked for
    speech::holdSpeaking(false);
    ASSERT_TRUE(speech::waitUntilIdle(kWait));
    EXPECT_FALSE(synth->isSpeaking());

    // In order, each sentence once: the seventeen oldest skipped, then the summary,
    // then the three newest said.
    auto entries = speech::readJournal();
    ASSERT_EQ(entries.size(), 21u);
    for (size_t i = 0; i < 17; ++i) {
        EXPECT_EQ(entries[i].text, asked[i]);
        EXPECT_TRUE(entries[i].skipped);
        EXPECT_EQ(entries[i].wavPath, "");
        EXPECT_EQ(entries[i].firstSampleDelay, -1);
    }
    EXPECT_EQ(entries[17].text, "17 more");
    EXPECT_FALSE(entries[17].skipped);
    EXPECT_NE(entries[17].wavPath, "");
    EXPECT_EQ(entries[17].rate, AVSpeechUtteranceMinimumSpeechRate);
    for (size_t i = 18; i < 21; ++i) {
        EXPECT_EQ(entries[i].text, asked[i - 1]);
        EXPECT_FALSE(entries[i].skipped);
        EXPECT_NE(entries[i].wavPath, "");
    }
    // The skipped ones end as cancelled, on the main loop.
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(cancelled, std::vector<std::string>(asked.begin(), asked.begin() + 17));

    // Unbounded again: a burst is said whole.
    std::filesystem::remove_all(device::path("/var/log"));
    speech::holdSpeaking(true);
    for (int i = 0; i < 10; ++i) speak(synth, asked[static_cast<size_t>(i)]);
    speech::holdSpeaking(false);
    ASSERT_TRUE(speech::waitUntilIdle(kWait));
    entries = speech::readJournal();
    ASSERT_EQ(entries.size(), 10u);
    for (const auto& e : entries) EXPECT_FALSE(e.skipped);
}

} // namespace
