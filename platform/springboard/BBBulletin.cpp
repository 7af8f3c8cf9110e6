/*
 * Holds one notification's texts, number and date as a runtime object, and registers its getters
 * so that they can be called by selector. BBObserver registers no methods and carries no state.
 */
#include "BBBulletin.h"

#include "platform/foundation/NSString.h"

OBJC_CLASS_DEFINE(BBBulletin, objc::NSObject)
OBJC_CLASS_DEFINE(BBObserver, objc::NSObject)

BBBulletin::BBBulletin() = default;
BBBulletin::~BBBulletin() = default;

void BBBulletin::registerMethods(objc::ClassBuilder<BBBulletin>& b) {
    b.method<&BBBulletin::section>("section");
    b.method<&BBBulletin::title>("title");
    b.method<&BBBulletin::message>("message");
    b.method<&BBBulletin::bulletinID>("bulletinID");
    b.method<&BBBulletin::date>("date");
}

void BBObserver::registerMethods(objc::ClassBuilder<BBObserver>&) {}

objc::Strong<BBBulletin> BBBulletin::make(NSString* section, NSString* title, NSString* message, long bulletinID, double date) {
    auto b = objc::make<BBBulletin>();
    b->section_ = section;
    b->title_ = title;
    b->message_ = message;
    b->id_ = bulletinID;
    b->date_ = date;
    return b;
}

objc::Strong<NSString> BBBulletin::section() { return section_; }
objc::Strong<NSString> BBBulletin::title() { return title_; }
objc::Strong<NSString> BBBulletin::message() { return message_; }
// The number leaves as decimal text, so 42 becomes "42"; number() gives the same value as a long.
objc::Strong<NSString> BBBulletin::bulletinID() { return NSString::string(std::to_string(id_)); }
double BBBulletin::date() { return date_; }

// Changes this object in place: section, number and date stay, and whoever already holds the
// bulletin reads the new texts.
void BBBulletin::replaceTexts(NSString* title, NSString* message) {
    title_ = title;
    message_ = message;
}
