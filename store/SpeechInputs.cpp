#include "store/SpeechInputs.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"

namespace store {

namespace {

constexpr const char* kApplications = "/Applications";
constexpr size_t kMostNames = 256; // identifiers kept; past that the list starts again

} // namespace

void SpeechInputs::refresh() { now_ = watch_.generation(); }

uint64_t SpeechInputs::settle(bool watched) {
    const uint64_t after = watch_.generation();
    const bool kept = watched && after == now_;
    now_ = after;
    return kept ? now_ : 0;
}

bool SpeechInputs::speechOn(const PreferenceStore& prefs) {
    if (toggle_.generation == now_ && toggle_.from == &prefs) return toggle_.value;
    // Watched before it is read: a change in between shows as one.
    const bool watched = watch_.watch(kSpeechToggle);
    const bool on = prefs.isPresent(kSpeechToggle);
    toggle_ = {settle(watched), &prefs, on};
    return on;
}

std::optional<std::string> SpeechInputs::customMessage(const PreferenceStore& prefs) {
    if (template_.generation == now_ && template_.from == &prefs) return template_.value;
    const bool watched = watch_.watch(kSpeechText);
    std::optional<std::string> text = prefs.customMessage();
    template_ = {settle(watched), &prefs, text};
    return text;
}

std::optional<std::string> SpeechInputs::appName(std::string_view identifier) {
    auto hit = names_.find(std::string(identifier));
    if (hit != names_.end() && hit->second.generation == now_) return hit->second.value;
    // The bundle is found by reading the apps' Info.plist files in turn, so the name
    // holds while the apps' folder and every one of those files stay as they are.
    bool watched = watch_.watch(kApplications);
    for (const std::string& entry : NSFileManager::defaultManager()->contentsOfDirectoryAtPath(kApplications))
        watched = watch_.watch(std::string(kApplications) + "/" + entry + "/Info.plist") && watched;
    std::optional<std::string> name;
    if (objc::Strong<NSBundle> bundle = NSBundle::bundleWithIdentifier(identifier))
        if (objc::Strong<NSString> s = objc::cast<NSString>(bundle->objectForInfoDictionaryKey(kCFBundleNameKey)))
            name = s->str();
    if (names_.size() >= kMostNames) names_.clear();
    names_.insert_or_assign(std::string(identifier), Kept<std::optional<std::string>>{settle(watched), nullptr, name});
    return name;
}

} // namespace store
