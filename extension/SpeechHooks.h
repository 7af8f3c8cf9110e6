#pragma once
// Spoken notifications: every new bulletin handed to the banner controller or
// the lock-screen list controller is read aloud while speech is on.
#include "platform/objc/Runtime.h"

#include <optional>
#include <string>
#include <string_view>

class NSString;

namespace parlume {

// The sentence template: the saved one, the default while none is saved, null
// when a saved one cannot be read.
objc::Strong<NSString> customMessage();

// The sentence for a notification: "@Title" replaced by the app name, then
// "@Producer" by the title, then "@Preview" by the message, each pass over the
// text the previous one left, cut to the longest sentence spoken (the work stays
// within that bound whatever the texts hold). Nothing when the template or any input
// is missing.
std::optional<std::string> speechSentence(const NSString* templateText, const NSString* appName, const NSString* title,
                                          const NSString* message);

// Speaks one notification: looks up the app's name by the section's bundle
// identifier, fills the template, makes the audio session play alongside other
// sound and hands the sentence to a new synthesiser at the slowest rate. Missing
// inputs, an unknown app or an unreadable template speak nothing and leave the
// audio session alone.
void speakNotificationWith(const NSString* sectionIdentifier, const NSString* title, const NSString* message);

// The extension's strings: a bundle of catalogues at this device path.
inline constexpr const char* kStringsBundle = "/Library/Application Support/ParlumePro/ParlumePro.bundle";
// The longest backlog of spoken notifications, in seconds of speech.
inline constexpr double kSpeechBacklogSeconds = 30;

// The sentence said instead of skipped notifications: "12 more notifications", the
// extension's localised text (English while its bundle has none).
std::string moreNotificationsSentence(size_t skipped);

// Bounds the process's speech backlog to kSpeechBacklogSeconds, saying
// moreNotificationsSentence for what it skips. Called once as the library loads.
void boundSpeechBacklog();

namespace speech {

// ---- SBBulletinBannerController and SBLockScreenNotificationListController ----
void bannerObserverAddBulletinForFeed(objc::Object* self, objc::SEL cmd, objc::Object* observer, objc::Object* bulletin,
                                      objc::Object* feed);
void listObserverAddBulletinForFeed(objc::Object* self, objc::SEL cmd, objc::Object* observer, objc::Object* bulletin,
                                    objc::Object* feed);

struct Previous {
    objc::IMP bannerObserverAddBulletinForFeed;
    objc::IMP listObserverAddBulletinForFeed;
};
Previous& previous();

} // namespace speech

} // namespace parlume
