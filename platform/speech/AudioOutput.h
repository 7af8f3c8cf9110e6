#pragma once
// The speech worker's audio device, opened through SDL on first use. Every
// failure only means silence: speech goes on to the journal regardless.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace speech::detail {

class AudioOutput {
public:
    ~AudioOutput();
    // Opens the default output for mono 16-bit samples at sampleRate unless it is
    // open already, PARLUME_NO_AUDIO is set, or an attempt failed less than
    // kRetrySeconds ago. True when samples can be played.
    bool open(int sampleRate);
    // Queues samples behind those already playing.
    void play(const int16_t* samples, size_t count);
    // Waits until the queued samples have been played, or stop becomes true.
    void drain(const std::atomic<bool>& stop);
    // Drops the samples not yet played.
    void clear();
    void close();

    static constexpr double kRetrySeconds = 30;

    // Whether any sound output may be there: an audio driver chosen through
    // SDL_AUDIODRIVER, a sound server (PULSE_SERVER, a PulseAudio or PipeWire socket
    // in XDG_RUNTIME_DIR) or an ALSA playback device under /dev/snd. Without one,
    // open() does not try (the audio libraries would only print their failures).
    static bool soundOutputMayExist(const std::function<const char*(const char*)>& env,
                                    const std::function<bool(const std::string&)>& exists,
                                    const std::function<bool(const std::string& dir)>& hasPlayback);

private:
    uint32_t device_ = 0;       // the SDL audio device id, 0 while closed
    int sampleRate_ = 0;        // the rate it was opened with
    double lastFailure_ = -1e9; // monotonic seconds of the last failed open
    bool subsystem_ = false;    // the SDL audio subsystem is initialised by us
};

} // namespace speech::detail
