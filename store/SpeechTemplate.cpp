#include "store/SpeechTemplate.h"

#include "platform/speech/Speech.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace store {

namespace {

// One replacement pass read as a stream. Its state is how many bytes of the
// placeholder the text read so far ends with: those bytes are held back until the
// next ones show whether they begin a placeholder. The transitions are those of the
// Knuth-Morris-Pratt automaton, which finds the same leftmost, non-overlapping
// occurrences as searching the whole text from left to right.
class Placeholder {
public:
    explicit Placeholder(std::string_view text) : text_(text), next_(text.size()) {
        size_t fallback = 0;
        for (size_t s = 0; s < text.size(); ++s) {
            for (int c = 0; c < 256; ++c) next_[s][c] = s == 0 ? 0 : next_[fallback][c];
            next_[s][static_cast<unsigned char>(text[s])] = static_cast<uint8_t>(s + 1);
            if (s > 0) fallback = next_[fallback][static_cast<unsigned char>(text[s])];
        }
    }

    uint8_t length() const { return static_cast<uint8_t>(text_.size()); }
    // The state after byte c in state s; length() is a whole placeholder.
    uint8_t step(uint8_t s, unsigned char c) const { return next_[s][c]; }
    // The bytes a step from s to t (< length()) lets go of: the start of the held
    // bytes followed by c, all but the t that stay held.
    template <class Emit>
    void release(uint8_t s, uint8_t t, unsigned char c, Emit&& emit) const {
        size_t count = size_t{s} + 1 - t;
        for (size_t i = 0; i < count; ++i) emit(i < s ? static_cast<unsigned char>(text_[i]) : c);
    }
    // The held bytes at the end of the text.
    std::string_view held(uint8_t s) const { return text_.substr(0, s); }

private:
    std::string_view text_;
    std::vector<std::array<uint8_t, 256>> next_; // [state][byte] → state
};

const Placeholder& titlePass() {
    static const Placeholder p(kTitlePlaceholder);
    return p;
}
const Placeholder& producerPass() {
    static const Placeholder p(kProducerPlaceholder);
    return p;
}
const Placeholder& previewPass() {
    static const Placeholder p(kPreviewPlaceholder);
    return p;
}

constexpr size_t kProducerStates = 9; // "@Producer" held in part: 0 to 8 bytes
constexpr size_t kPreviewStates = 8;  // "@Preview": 0 to 7

// The start of a text, up to a number of characters; it is full once a character
// beyond them comes, and takes nothing more.
struct Output {
    explicit Output(size_t most) : limit(most) {}
    void put(unsigned char b) {
        if (full) return;
        if (starts.next(b)) {
            if (chars == limit) {
                full = true;
                return;
            }
            ++chars;
        }
        bytes.push_back(static_cast<char>(b));
    }
    void append(std::string_view text) {
        for (size_t i = 0; i < text.size() && !full; ++i) put(static_cast<unsigned char>(text[i]));
    }

    std::string bytes;              // what was taken
    size_t chars = 0;               // characters in bytes
    size_t limit;                   // the most characters taken
    speech::CharacterStarts starts; // where they start
    bool full = false;              // a character past the limit came
};

// The three passes chained: the template's bytes go through the "@Title" pass,
// what it lets go of through the "@Producer" pass, and so on into the output.
// A value put in for a placeholder is the same text every time, so what the later
// passes make of it depends only on their states when it comes: that is worked out
// once per pair of states and reused, which keeps a value full of placeholders for a
// later pass, or a later value that is empty, from costing its copies' length again
// and again.
class Fill {
public:
    Fill(std::string_view title, std::string_view producer, std::string_view preview, size_t maxChars)
        : title_(title), producer_(producer), preview_(preview),
          // An output made apart counts up to three more characters than the same bytes
          // appended to a text that ends inside a character, so a part that fills its
          // own output also fills any it is appended to.
          partLimit_(maxChars + 8) {}

    std::string run(std::string_view templateText, size_t maxChars) {
        // Every character up to the first byte of character maxChars decides the cut.
        Output out(maxChars + 1);
        const Placeholder& pass = titlePass();
        uint8_t s1 = 0, s2 = 0, s3 = 0;
        for (size_t i = 0; i < templateText.size() && !out.full; ++i) {
            auto c = static_cast<unsigned char>(templateText[i]);
            uint8_t t = pass.step(s1, c);
            if (t == pass.length()) {
                titleCopy(out, s2, s3);
                t = 0;
            } else {
                pass.release(s1, t, c, [&](unsigned char b) { toProducerPass(out, s2, s3, b); });
            }
            s1 = t;
        }
        // At the end each pass lets go of what it held, into the pass after it.
        for (char b : pass.held(s1)) toProducerPass(out, s2, s3, static_cast<unsigned char>(b));
        for (char b : producerPass().held(s2)) toPreviewPass(out, s3, static_cast<unsigned char>(b));
        out.append(previewPass().held(s3));
        return speech::limitSentence(out.bytes, maxChars);
    }

private:
    // What the later passes make of one copy of a value, from given states.
    struct Part {
        bool made = false;
        std::string bytes;    // its output, up to partLimit_ characters
        bool full = false;    // it went beyond them (the states after it are then unknown)
        uint8_t producer = 0; // the "@Producer" pass's state after it
        uint8_t preview = 0;  // the "@Preview" pass's state after it
    };

    void toPreviewPass(Output& out, uint8_t& s3, unsigned char c) {
        const Placeholder& pass = previewPass();
        uint8_t t = pass.step(s3, c);
        if (t == pass.length()) {
            out.append(preview_);
            t = 0;
        } else {
            pass.release(s3, t, c, [&](unsigned char b) { out.put(b); });
        }
        s3 = t;
    }

    void toProducerPass(Output& out, uint8_t& s2, uint8_t& s3, unsigned char c) {
        if (out.full) return;
        const Placeholder& pass = producerPass();
        uint8_t t = pass.step(s2, c);
        if (t == pass.length()) {
            producerCopy(out, s3);
            t = 0;
        } else {
            pass.release(s2, t, c, [&](unsigned char b) { toPreviewPass(out, s3, b); });
        }
        s2 = t;
    }

    // The states after one byte of the first app name copy worked out, and its output's length then.
    struct Step {
        uint8_t producer;
        uint8_t preview;
        uint32_t bytes;
    };

    void producerCopy(Output& out, uint8_t& s3) {
        Part& part = producerParts_[s3];
        if (!part.made) {
            Output o(partLimit_);
            uint8_t s = s3;
            for (size_t i = 0; i < producer_.size() && !o.full; ++i)
                toPreviewPass(o, s, static_cast<unsigned char>(producer_[i]));
            part = Part{true, std::move(o.bytes), o.full, 0, s};
        }
        take(out, part);
        s3 = part.preview;
    }

    void titleCopy(Output& out, uint8_t& s2, uint8_t& s3) {
        Part& part = titleParts_[s2][s3];
        if (!part.made) {
            part = titlePart(s2, s3);
            if (!firstTitlePart_) firstTitlePart_ = &part;
        }
        take(out, part);
        s2 = part.producer;
        s3 = part.preview;
    }

    // The app name's copy from the given states. The first one worked out keeps the
    // states after each of its bytes; a later one, from other states, goes as that one
    // went from the first byte after which their states agree, so it takes the rest
    // of that one's output instead of running the rest of the app name again.
    Part titlePart(uint8_t a, uint8_t b) {
        Output o(partLimit_);
        const Part* first = firstTitlePart_;
        const bool tracing = !first;
        if (tracing) trace_.reserve(title_.size());
        for (size_t i = 0; i < title_.size() && !o.full; ++i) {
            toProducerPass(o, a, b, static_cast<unsigned char>(title_[i]));
            if (tracing) {
                trace_.push_back(Step{a, b, static_cast<uint32_t>(o.bytes.size())});
            } else if (!first->full && i < trace_.size() && trace_[i].producer == a && trace_[i].preview == b) {
                o.append(std::string_view(first->bytes).substr(trace_[i].bytes));
                return Part{true, std::move(o.bytes), o.full, first->producer, first->preview};
            }
        }
        return Part{true, std::move(o.bytes), o.full, a, b};
    }

    static void take(Output& out, const Part& part) {
        out.append(part.bytes);
        if (part.full) out.full = true; // it filled out already; said for clarity
    }

    std::string_view title_, producer_, preview_;
    size_t partLimit_;
    std::array<Part, kPreviewStates> producerParts_;                           // by "@Preview" state
    std::array<std::array<Part, kPreviewStates>, kProducerStates> titleParts_; // by both states
    const Part* firstTitlePart_ = nullptr;                                     // the app name copy worked out first
    std::vector<Step> trace_;                                                  // after each of its bytes
};

// Every target in text replaced, left to right and without overlaps, into out;
// false as soon as out would pass budget bytes.
bool replacedWithin(std::string_view text, std::string_view target, std::string_view replacement, size_t budget,
                    std::string& out) {
    out.clear();
    size_t from = 0;
    for (size_t at; (at = text.find(target, from)) != std::string_view::npos; from = at + target.size()) {
        if (out.size() + (at - from) + replacement.size() > budget) return false;
        out.append(text, from, at - from);
        out.append(replacement);
    }
    if (out.size() + (text.size() - from) > budget) return false;
    out.append(text.substr(from));
    return true;
}

} // namespace

std::string fillSpeechTemplate(std::string_view templateText, std::string_view title, std::string_view producer,
                               std::string_view preview, size_t maxChars) {
    // Everyday sentences are short: the passes over whole texts are quickest while
    // each stays within what a cut sentence can hold (a character is at most four
    // bytes). Past that the chained passes take over, and do no more than the cut.
    maxChars = std::min(maxChars, SIZE_MAX / 8); // no text in memory is longer: the same cut
    const size_t budget = 4 * (maxChars + 1);
    std::string one, two, three;
    if (replacedWithin(templateText, kTitlePlaceholder, title, budget, one) &&
        replacedWithin(one, kProducerPlaceholder, producer, budget, two) &&
        replacedWithin(two, kPreviewPlaceholder, preview, budget, three))
        return speech::limitSentence(three, maxChars);
    return Fill(title, producer, preview, maxChars).run(templateText, maxChars);
}

std::string fillSpeechTemplate(std::string_view templateText, std::string_view title, std::string_view producer,
                               std::string_view preview) {
    return fillSpeechTemplate(templateText, title, producer, preview, speech::maxSpokenCharacters());
}

} // namespace store
