#pragma once
// A notification as the bulletin board hands it to its observers.
#include "platform/objc/Runtime.h"

#include <string>

class NSString;

class BBBulletin : public objc::NSObject {
    OBJC_CLASS_DECLARE(BBBulletin)
public:
    BBBulletin();
    ~BBBulletin() override;

    // Absent texts stay absent: section, title and message may each be null.
    static objc::Strong<BBBulletin> make(NSString* section, NSString* title, NSString* message, long bulletinID, double date);

    // Runtime: "section" (the posting app's bundle identifier), "title", "message",
    // "bulletinID" (a number as text), "date" (seconds since 1970).
    objc::Strong<NSString> section();
    objc::Strong<NSString> title();
    objc::Strong<NSString> message();
    objc::Strong<NSString> bulletinID();
    double date();

    long number() const { return id_; }
    // A replacement's texts, shown in place of the old ones (null stays absent).
    void replaceTexts(NSString* title, NSString* message);

private:
    objc::Strong<NSString> section_; // bundle identifier, or null
    objc::Strong<NSString> title_;   // usually the sender, or null
    objc::Strong<NSString> message_; // the text, or null
    long id_ = 0;                    // unique within one SpringBoard run
    double date_ = 0;                // when it was posted
};

// Who hands bulletins to the controllers; passed along as the observer argument.
class BBObserver : public objc::NSObject {
    OBJC_CLASS_DECLARE(BBObserver)
public:
    BBObserver() = default;
};
