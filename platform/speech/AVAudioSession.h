#pragma once
// The process's audio session: what kind of sound the process makes (category),
// how it mixes with other sound (options) and whether it is active. Speech
// records the session as it stood when each sentence was asked for.
#include "platform/objc/Runtime.h"

#include <mutex>
#include <string>

extern const char* const AVAudioSessionCategoryAmbient;
extern const char* const AVAudioSessionCategorySoloAmbient;
extern const char* const AVAudioSessionCategoryPlayback;

// Category options, a bit set.
constexpr unsigned long AVAudioSessionCategoryOptionMixWithOthers = 1;
constexpr unsigned long AVAudioSessionCategoryOptionDuckOthers = 2;

class AVAudioSession : public objc::NSObject {
    OBJC_CLASS_DECLARE(AVAudioSession)
public:
    // The one session of the process; never null, never freed.
    static AVAudioSession* sharedInstance();

    // Sets category and options together; false for a category this platform
    // does not know, which leaves the session as it was. error is cleared on
    // success and may be null.
    bool setCategory(const std::string& category, unsigned long options, objc::Strong<objc::Object>* error);
    bool setCategory(const std::string& category, objc::Strong<objc::Object>* error);
    // Always succeeds; error may be null.
    bool setActive(bool active, objc::Strong<objc::Object>* error);

    std::string category() const;
    unsigned long categoryOptions() const;
    bool isActive() const;

    // One consistent reading of all three, for a sentence being queued.
    struct State {
        std::string category;  // e.g. "AVAudioSessionCategorySoloAmbient"
        unsigned long options; // AVAudioSessionCategoryOption bits
        bool active;           // setActive(true) was the last call
    };
    State state() const;

private:
    mutable std::mutex lock_;                                  // callers come from any thread
    std::string category_ = AVAudioSessionCategorySoloAmbient; // the platform's default
    unsigned long options_ = 0;                                // no options by default
    bool active_ = false;                                      // inactive until asked
};
