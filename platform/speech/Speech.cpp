#include "Speech.h"

#include "SpeechWorker.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileIO.h"

#include <algorithm>
#include <cmath>

namespace speech {

void prepare() { detail::SpeechWorker::shared(); }

bool waitUntilIdle(double timeoutSeconds) { return detail::SpeechWorker::shared().waitUntilIdle(timeoutSeconds); }

void setFirstSampleObserver(std::function<void(double)> observer) {
    detail::SpeechWorker::shared().setFirstSampleObserver(std::move(observer));
}

int wordsPerMinute(float rate) {
    if (std::isnan(rate)) rate = 0.5f;
    double r = std::clamp(static_cast<double>(rate), 0.0, 1.0);
    double wpm = r <= 0.5 ? 80.0 + (r / 0.5) * (175.0 - 80.0) : 175.0 + ((r - 0.5) / 0.5) * (450.0 - 175.0);
    return static_cast<int>(std::lround(wpm));
}

std::vector<SpokenEntry> readJournal() {
    device::Location at(kJournalPath);
    auto text = fileio::readRegularFileTextAt(at.dir(), at.path(), fileio::maxDataFileBytes());
    return text ? parseJournal(*text) : std::vector<SpokenEntry>{};
}

} // namespace speech
