#pragma once
// The process's speech service: one worker thread speaks every queued sentence
// in order with espeak-ng, plays it on the audio device when there is one, and
// records it in the device's speech journal:
//   /var/log/speech.jsonl        one JSON object per line, appended whole
//   /var/log/speech/NNNN.wav     the sentence's audio, 16-bit mono PCM
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace speech {

// One line of the journal.
struct SpokenEntry {
    std::string text;             // the sentence as asked for
    float rate = 0;               // the utterance's rate, 0 to 1
    std::string category;         // the audio session's category when it was asked for
    unsigned long options = 0;    // the session's category options then
    bool active = false;          // whether the session was active then
    std::string wavPath;          // device path of the audio, e.g. "/var/log/speech/0001.wav"
    double time = 0;              // when it was asked for, seconds since 1970
    double firstSampleDelay = -1; // seconds from asking to the first sample, -1 when none was made
    bool stopped = false;         // cut short by stopSpeakingAtBoundary
    bool skipped = false;         // dropped unsaid from a backlog over its bound (setBacklogBound)
};

// The journal's device paths.
inline constexpr const char* kJournalPath = "/var/log/speech.jsonl";
inline constexpr const char* kAudioFolder = "/var/log/speech";

// Starts the worker and loads the voice without waiting, so the first sentence
// starts quickly. Speaking works without it.
void prepare();

// Waits until every sentence asked for so far is spoken and journaled; false on timeout.
bool waitUntilIdle(double timeoutSeconds);

// The entries of the current device's journal, oldest first; damaged lines are skipped.
std::vector<SpokenEntry> readJournal();
// The entries in a journal's text.
std::vector<SpokenEntry> parseJournal(std::string_view text);

// Bounds the process's backlog of speech. When the sentences waiting (asked for and
// not begun) would take more than maxSeconds to say, the oldest of them are skipped:
// each is journaled unsaid as skipped and its synthesiser told it was cancelled, and
// one sentence, summary(how many were skipped), is said in their place, before the
// newer ones. Later skips add to that sentence while it waits. The newest sentence is
// never skipped. summary is called with the speech queue locked: it must only make
// text. maxSeconds 0, the default, bounds nothing. Setting it starts no speech.
void setBacklogBound(double maxSeconds, std::function<std::string(size_t skipped)> summary);

// How long a sentence takes to say at a rate, before its samples are made: its
// characters (as far as it is spoken, see limitSentence) at the rate's words per
// minute, five characters a word.
double speakingSeconds(std::string_view text, float rate);

// While held, the worker starts no new sentence; those asked for wait in order. For
// tests that look at what the backlog bound makes of a burst, whatever the speed.
void holdSpeaking(bool held);

// Called on the worker thread when the first sample of a sentence is made, with
// the seconds since speakUtterance; null removes it. For latency measurements.
void setFirstSampleObserver(std::function<void(double delaySeconds)> observer);

// Bounds of speech (build settings): the longest sentence spoken, in characters;
// the longest audio of one sentence, in seconds; the WAV files the journal keeps,
// the newest first, by count and by bytes (older ones go, their journal lines stay).
size_t maxSpokenCharacters();
double maxSpokenSeconds();
size_t maxJournalWavFiles();
unsigned long long maxJournalWavBytes();

// Where characters start in UTF-8 text, fed byte by byte: a byte starts one unless
// it continues the sequence its lead byte began. A stray continuation byte counts as
// a character of its own, so no character spans more than four bytes and a cut by
// characters also bounds the bytes.
class CharacterStarts {
public:
    bool next(unsigned char byte) {
        if ((byte & 0xC0) == 0x80 && continuing_ > 0) {
            --continuing_;
            return false;
        }
        continuing_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        return true;
    }

private:
    int continuing_ = 0; // continuation bytes the current sequence may still take
};

// The text spoken for a sentence: the whole of it when it has at most maxChars
// characters (as CharacterStarts counts them), else its first maxChars cut back to
// the end of the last whole word (at the limit itself when the run of text across it
// is longer than any word, 64 characters). Only the text up to the first byte of
// character maxChars decides the result.
std::string limitSentence(std::string_view text, size_t maxChars);

// The voice speed for a rate: 0 → 80, 0.5 → 175, 1 → 450 words per minute,
// linear between those points; rates outside [0, 1] are clamped.
int wordsPerMinute(float rate);

} // namespace speech
