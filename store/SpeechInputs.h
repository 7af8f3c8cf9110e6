#pragma once
// What a spoken notification is made of besides its own texts: whether speech is on,
// the template, and the posting app's name. Each is read as the store and the bundles
// read it, and kept from one notification to the next while none of the files it came
// from changed (device::ChangeWatch), so that a burst of notifications does not read
// the same unchanged files again and again. What cannot be watched (a linked file, a
// linked app) is read every time, as before.
#include "platform/foundation/ChangeWatch.h"
#include "store/PreferenceStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace store {

class SpeechInputs {
public:
    // Looks once whether anything changed; the answers after it are as of this look.
    // Call it first for each notification.
    void refresh();
    // prefs.isPresent(kSpeechToggle).
    bool speechOn(const PreferenceStore& prefs);
    // prefs.customMessage().
    std::optional<std::string> customMessage(const PreferenceStore& prefs);
    // The name (CFBundleName) of the installed app with the bundle identifier; nothing
    // for no app, or a name that is not text.
    std::optional<std::string> appName(std::string_view identifier);

private:
    // A value and the generation it holds for; 0 holds for none.
    template <class T>
    struct Kept {
        uint64_t generation = 0;
        const PreferenceStore* from = nullptr; // the store it was read through
        T value{};
    };
    // The generation a value just read holds for: the current one when its paths were
    // watched and nothing changed while it was read, else none.
    uint64_t settle(bool watched);

    device::ChangeWatch watch_;
    uint64_t now_ = 0; // the generation at the last look
    Kept<bool> toggle_;
    Kept<std::optional<std::string>> template_;
    std::unordered_map<std::string, Kept<std::optional<std::string>>> names_; // by bundle identifier
};

} // namespace store
