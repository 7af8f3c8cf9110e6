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
std::optional<std::string> speechSentence(const NSString* templateText, const NSString* appName,
                                          const NSString* title, const NSString* message);

// Speaks one notification: looks up the app's name by the section's bundle
// identifier, fills the template, makes the audio session play alongside other
// sound and hands the sentence to a new synthesiser at the slowest rate. Missing
// inputs, an unknown app or an unreadable template speak nothing and leave the
// audio session alone.
void speakNotificationWith(const NSString* sectionIdentifier, const NSString* title, const NSString* message);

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
