#include "extension/SpeechHooks.h"

#include "extension/ExtensionState.h"
#include "extension/SpokenBulletins.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/speech/Speech.h"
#include "store/PreferenceFiles.h"
#include "store/SpeechInputs.h"
#include "store/SpeechTemplate.h"
#include "store/SpokenSentence.h"

namespace parlume {

using objc::operator""_sel;
using objc::Object;
using objc::SEL;
using objc::Strong;

Strong<NSString> customMessage() {
    std::optional<std::string> text = preferences().customMessage();
    // An empty optional becomes a null object, which speechSentence turns into no sentence.
    return text ? NSString::string(*text) : nullptr;
}

std::optional<std::string> speechSentence(const NSString* templateText, const NSString* appName, const NSString* title,
                                          const NSString* message) {
    if (!templateText || !appName || !title || !message) return std::nullopt;
    return store::fillSpeechTemplate(templateText->str(), appName->str(), title->str(), message->str());
}

namespace {

// The speech switch, template and app names as of the latest notification; touched on
// SpringBoard's main thread. Never destroyed, as the extension's state.
store::SpeechInputs& inputs() {
    static store::SpeechInputs* const i = new store::SpeechInputs();
    return *i;
}

// speakNotificationWith with the inputs already looked at.
void speakWith(store::SpeechInputs& in, const NSString* sectionIdentifier, const NSString* title, const NSString* message) {
    if (!sectionIdentifier || !title || !message) return;
    const std::optional<std::string>& templateText = in.customMessage(preferences());
    if (!templateText) return;
    const std::optional<std::string>& appName = in.appName(sectionIdentifier->str());
    if (!appName) return;
    store::speakSentence(store::fillSpeechTemplate(*templateText, *appName, title->str(), message->str()));
}

} // namespace

void speakNotificationWith(const NSString* sectionIdentifier, const NSString* title, const NSString* message) {
    store::SpeechInputs& in = inputs();
    in.refresh();
    speakWith(in, sectionIdentifier, title, message);
}

namespace {

struct MoreNotificationsTexts {
    std::string one;  // for a single skipped notification
    std::string many; // "%d" stands for the count
};

MoreNotificationsTexts moreNotificationsTexts() {
    MoreNotificationsTexts t{"1 more notification", "%d more notifications"};
    if (Strong<NSBundle> bundle = NSBundle::bundleWithPath(device::path(kStringsBundle))) {
        t.one = bundle->localizedStringForKey("SPEECH_ONE_MORE_NOTIFICATION", t.one, "");
        t.many = bundle->localizedStringForKey("SPEECH_MORE_NOTIFICATIONS", t.many, "");
    }
    return t;
}

// The count put in as text: the catalogue's text is never a format.
std::string withCount(const MoreNotificationsTexts& t, size_t skipped) {
    if (skipped == 1) return t.one;
    std::string out = t.many;
    if (size_t at = out.find("%d"); at != std::string::npos) out.replace(at, 2, std::to_string(skipped));
    return out;
}

} // namespace

std::string moreNotificationsSentence(size_t skipped) { return withCount(moreNotificationsTexts(), skipped); }

void boundSpeechBacklog() {
    // Read once: the summary is made while the speech queue is locked.
    ::speech::setBacklogBound(kSpeechBacklogSeconds,
                              [texts = moreNotificationsTexts()](size_t skipped) { return withCount(texts, skipped); });
}

namespace speech {

namespace {

// Speech is on while the toggle exists; a bulletin that reaches both controllers
// is spoken by whichever gets it first.
void speakBulletin(Object* bulletin) {
    if (!bulletin) return;
    store::SpeechInputs& in = inputs();
    in.refresh();
    if (!in.speechOn(preferences())) return;
    if (!SpokenBulletins::shared().remember(bulletin)) return;
    Strong<NSString> section = objc::send<Strong<NSString>>(bulletin, "section"_sel);
    Strong<NSString> title = objc::send<Strong<NSString>>(bulletin, "title"_sel);
    Strong<NSString> message = objc::send<Strong<NSString>>(bulletin, "message"_sel);
    speakWith(in, section, title, message);
}

} // namespace

Previous& previous() {
    // Allocated once and not freed, so no static destructor can take it from a hook still running
    // at exit. The parentheses start both pointers at null.
    static Previous* const p = new Previous();
    return *p;
}

void bannerObserverAddBulletinForFeed(Object* self, SEL cmd, Object* observer, Object* bulletin, objc::Object* feed) {
    objc::callImp(previous().bannerObserverAddBulletinForFeed, self, cmd, observer, bulletin, feed);
    speakBulletin(bulletin);
}

void listObserverAddBulletinForFeed(Object* self, SEL cmd, Object* observer, Object* bulletin, objc::Object* feed) {
    objc::callImp(previous().listObserverAddBulletinForFeed, self, cmd, observer, bulletin, feed);
    speakBulletin(bulletin);
}

} // namespace speech

} // namespace parlume
