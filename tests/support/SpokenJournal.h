#pragma once
// What a booted device has said, read from its speech journal while the device talks.
#include "platform/foundation/Device.h"
#include "platform/speech/Speech.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// The journal of the device at root, polled until it holds at least `want` entries or
// `timeout` seconds pass.
inline std::vector<speech::SpokenEntry> spokenJournal(const std::string& root, size_t want, double timeout) {
    device::setRoot(root);
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::vector<speech::SpokenEntry> e = speech::readJournal();
        double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (e.size() >= want || waited > timeout) return e;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace testsupport
