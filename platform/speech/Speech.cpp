#include "Speech.h"

#include "SpeechWorker.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileIO.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace speech {

void prepare() { detail::SpeechWorker::shared(); }

bool waitUntilIdle(double timeoutSeconds) { return detail::SpeechWorker::shared().waitUntilIdle(timeoutSeconds); }

void setFirstSampleObserver(std::function<void(double)> observer) {
    detail::SpeechWorker::shared().setFirstSampleObserver(std::move(observer));
}

void setBacklogBound(double maxSeconds, std::function<std::string(size_t)> summary) {
    if (!std::isfinite(maxSeconds) || maxSeconds <= 0) return detail::setBacklogBound(nullptr);
    detail::setBacklogBound(std::make_shared<const detail::BacklogBound>(detail::BacklogBound{maxSeconds, std::move(summary)}));
}

void holdSpeaking(bool held) { detail::SpeechWorker::shared().hold(held); }

double speakingSeconds(std::string_view text, float rate) {
    // The voice's words per minute are words of about five characters with their
    // space; counting characters also counts long words and numbers as the longer
    // speech they are (a sentence of notifications at the slowest rate comes out
    // within a tenth of its samples).
    constexpr double kCharactersPerWord = 5;
    size_t chars = 0;
    CharacterStarts starts;
    for (char c : text)
        if (starts.next(static_cast<unsigned char>(c)) && ++chars > maxSpokenCharacters()) break;
    chars = std::min(chars, maxSpokenCharacters());
    return static_cast<double>(chars) * 60.0 / (kCharactersPerWord * wordsPerMinute(rate));
}

size_t maxSpokenCharacters() { return static_cast<size_t>(PARLUME_MAX_SPOKEN_CHARS); }
double maxSpokenSeconds() { return static_cast<double>(PARLUME_MAX_SPOKEN_SECONDS); }
size_t maxJournalWavFiles() { return static_cast<size_t>(PARLUME_SPEECH_WAV_MAX_FILES); }
unsigned long long maxJournalWavBytes() { return static_cast<unsigned long long>(PARLUME_SPEECH_WAV_MAX_BYTES); }

std::string limitSentence(std::string_view text, size_t maxChars) {
    // The byte where character maxChars starts, if there is one.
    size_t chars = 0, cut = std::string_view::npos;
    CharacterStarts starts;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!starts.next(static_cast<unsigned char>(text[i]))) continue;
        if (chars++ == maxChars) {
            cut = i;
            break;
        }
    }
    if (cut == std::string_view::npos) return std::string(text);
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    // A word that runs over the limit goes whole; so does the space before it. A run
    // of more than kLongestWord characters is no word: it is cut at the limit.
    constexpr size_t kLongestWord = 64;
    size_t end = cut;
    if (!space(text[cut])) {
        size_t back = 0;
        while (end > 0 && !space(text[end - 1]) && back <= kLongestWord)
            if ((static_cast<unsigned char>(text[--end]) & 0xC0) != 0x80) ++back;
        if (end == 0 || back > kLongestWord) end = cut;
    }
    while (end > 0 && space(text[end - 1])) --end;
    return std::string(text.substr(0, end));
}

int wordsPerMinute(float rate) {
    if (std::isnan(rate)) rate = 0.5f;
    double r = std::clamp(static_cast<double>(rate), 0.0, 1.0);
    // Rate 0.25 gives 80 + 0.5 * 95 = 127.5, rounded to 128; 0.75 gives 175 + 0.5 * 275 = 312.5,
    // rounded to 313.
    double wpm = r <= 0.5 ? 80.0 + (r / 0.5) * (175.0 - 80.0) : 175.0 + ((r - 0.5) / 0.5) * (450.0 - 175.0);
    return static_cast<int>(std::lround(wpm));
}

std::vector<SpokenEntry> readJournal() {
    device::Location at(kJournalPath);
    auto text = fileio::readOpenedFileText(at.open(fileio::kReadFlags), fileio::maxDataFileBytes());
    return text ? parseJournal(*text) : std::vector<SpokenEntry>{};
}

} // namespace speech
