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
#include <functional>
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
    // prefs.customMessage(); the text stays until the next call.
    const std::optional<std::string>& customMessage(const PreferenceStore& prefs);
    // The name (CFBundleName) of the installed app with the bundle identifier; nothing
    // for no app, or a name that is not text. The text stays until the next call.
    const std::optional<std::string>& appName(std::string_view identifier);

private:
    // A value and the generation it holds for (0: none).
    template <class T>
    struct Kept {
        uint64_t generation = 0;               // while the watch gives this, value holds
        const PreferenceStore* from = nullptr; // the store it was read through
        uint64_t unwatchable = 0;              // its paths could not be watched in this generation
        T value{};
    };
    // The value kept, or else read (watch() first, then read()) and kept when its paths
    // were watched and nothing changed meanwhile. Paths that could not be watched are
    // not tried again until something on their way changes.
    // One watch and its generation at the last look.
    struct Watched {
        device::ChangeWatch watch; // its paths
        uint64_t now = 0;          // its generation at the last look
    };
    template <class T, class Watch, class Read>
    const T& keep(Watched& on, Kept<T>& kept, const PreferenceStore* from, Watch&& watch, Read&& read);

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    // The preference files and the apps are watched apart: a change of one (a switch
    // flipped, a template saved) does not make the other's many watches be made again.
    Watched prefs_;
    Watched apps_;
    Kept<bool> toggle_;
    Kept<std::optional<std::string>> template_;
    std::unordered_map<std::string, Kept<std::optional<std::string>>, Hash, std::equal_to<>> names_; // by bundle identifier
};

} // namespace store
