#include "AudioOutput.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace speech::detail {

namespace {

double monotonicSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Whether the host has sound output; the first "no" of a process is said once.
bool hostHasSoundOutput() {
    bool has = AudioOutput::soundOutputMayExist([](const char* name) { return std::getenv(name); },
                                                [](const std::string& path) {
                                                    std::error_code ec;
                                                    return std::filesystem::exists(path, ec);
                                                },
                                                [](const std::string& dir) {
                                                    std::error_code ec;
                                                    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
                                                        std::string name = e.path().filename().string();
                                                        if (name.rfind("pcm", 0) == 0 && name.back() == 'p')
                                                            return true; // pcmC0D0p: playback
                                                    }
                                                    return false;
                                                });
    static std::atomic<bool> said{false};
    if (!has && !said.exchange(true)) std::fputs("speech: no sound device; sentences go to the journal only\n", stderr);
    return has;
}

} // namespace

bool AudioOutput::soundOutputMayExist(const std::function<const char*(const char*)>& env,
                                      const std::function<bool(const std::string&)>& exists,
                                      const std::function<bool(const std::string& dir)>& hasPlayback) {
    auto set = [&](const char* name) {
        const char* v = env(name);
        // A variable set to the empty string counts as unset.
        return v && *v;
    };
    if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER")) return true;
    if (set("XDG_RUNTIME_DIR")) {
        std::string run = env("XDG_RUNTIME_DIR");
        if (exists(run + "/pulse/native") || exists(run + "/pipewire-0")) return true;
    }
    return hasPlayback("/dev/snd");
}

AudioOutput::~AudioOutput() { close(); }

bool AudioOutput::open(int sampleRate) {
    // Tested before the shortcut for an open device, so setting the variable also closes a device
    // opened earlier.
    if (std::getenv("PARLUME_NO_AUDIO")) {
        close();
        return false;
    }
    if (device_ && sampleRate_ == sampleRate) return true;
    if (device_) close();
    // After a failure at 100 s, a call at 120 s returns here and one at 130 s tries again. The
    // starting value of -1e9 lets the first attempt through.
    if (monotonicSeconds() - lastFailure_ < kRetrySeconds) return false;
    if (!hostHasSoundOutput()) {
        lastFailure_ = monotonicSeconds();
        return false;
    }

    if (!subsystem_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            lastFailure_ = monotonicSeconds();
            return false;
        }
        subsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts, so the samples can be queued as made.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        lastFailure_ = monotonicSeconds();
        // No device is open here, but the subsystem started above is, and this shuts it down
        // again.
        close();
        return false;
    }
    device_ = id;
    sampleRate_ = sampleRate;
    // SDL opens a device paused; without this the queue would never empty.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioOutput::play(const int16_t* samples, size_t count) {
    if (!device_ || !samples || count == 0) return;
    SDL_QueueAudio(device_, samples, static_cast<Uint32>(count * sizeof(int16_t)));
}

void AudioOutput::drain(const std::atomic<bool>& stop) {
    if (!device_) return;
    // Bounded by the queued duration plus a second, in case the device stalls.
    double queuedSeconds = static_cast<double>(SDL_GetQueuedAudioSize(device_)) / (2.0 * sampleRate_);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(queuedSeconds + 1.0);
    while (SDL_GetQueuedAudioSize(device_) > 0 && !stop.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void AudioOutput::clear() {
    if (device_) SDL_ClearQueuedAudio(device_);
}

void AudioOutput::close() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    // SDL counts the users of a subsystem, so this gives back just the one start made by open().
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        // SDL frees its own state only in SDL_Quit; only when nothing else of the process uses SDL.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
}

} // namespace speech::detail
