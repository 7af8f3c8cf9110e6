#include "store/SpeechInputs.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"

namespace store {

namespace {

constexpr const char* kApplications = "/Applications";
constexpr size_t kMostNames = 256; // identifiers kept; past that the list starts again

} // namespace

void SpeechInputs::refresh() {
    prefs_.now = prefs_.watch.generation();
    apps_.now = apps_.watch.generation();
}

template <class T, class Watch, class Read>
const T& SpeechInputs::keep(Watched& on, Kept<T>& kept, const PreferenceStore* from, Watch&& watch, Read&& read) {
    if (kept.generation != 0 && kept.generation == on.now && kept.from == from) return kept.value;
    // Watched before it is read: a change in between shows as one.
    const uint64_t before = on.now;
    const bool watched = kept.unwatchable != before && watch();
    kept.value = read();
    on.now = on.watch.generation();
    const bool still = on.now == before;
    kept.generation = watched && still ? on.now : 0;
    kept.unwatchable = !watched && still ? on.now : 0;
    kept.from = from;
    return kept.value;
}

bool SpeechInputs::speechOn(const PreferenceStore& prefs) {
    return keep(
        prefs_, toggle_, &prefs, [&] { return prefs_.watch.watch(kSpeechToggle); },
        [&] { return prefs.isPresent(kSpeechToggle); });
}

const std::optional<std::string>& SpeechInputs::customMessage(const PreferenceStore& prefs) {
    return keep(
        prefs_, template_, &prefs, [&] { return prefs_.watch.watch(kSpeechText); }, [&] { return prefs.customMessage(); });
}

const std::optional<std::string>& SpeechInputs::appName(std::string_view identifier) {
    auto at = names_.find(identifier);
    if (at == names_.end()) {
        if (names_.size() >= kMostNames) names_.clear();
        at = names_.emplace(std::string(identifier), Kept<std::optional<std::string>>{}).first;
    }
    // The bundle is found by reading the apps' Info.plist files in turn, so the name
    // holds while the apps' folder and every one of those files stay as they are.
    auto watch = [&] {
        bool watched = apps_.watch.watch(kApplications);
        for (const std::string& entry : NSFileManager::defaultManager()->contentsOfDirectoryAtPath(kApplications)) {
            // Only ".app" entries are bundles; any other shows as a change of the folder alone.
            if (entry.size() <= 4 || entry.compare(entry.size() - 4, 4, ".app") != 0) continue;
            watched = apps_.watch.watch(std::string(kApplications) + "/" + entry + "/Info.plist") && watched;
        }
        return watched;
    };
    auto read = [&]() -> std::optional<std::string> {
        objc::Strong<NSBundle> bundle = NSBundle::bundleWithIdentifier(identifier);
        objc::Strong<NSString> name =
            bundle ? objc::cast<NSString>(bundle->objectForInfoDictionaryKey(kCFBundleNameKey)) : nullptr;
        if (!name) return std::nullopt;
        return name->str();
    };
    return keep(apps_, at->second, nullptr, watch, read);
}

} // namespace store
