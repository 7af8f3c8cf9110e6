#include "AVAudioSession.h"

const char* const AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";

namespace {

bool knownCategory(const std::string& c) {
    return c == AVAudioSessionCategoryAmbient || c == AVAudioSessionCategorySoloAmbient ||
           c == AVAudioSessionCategoryPlayback;
}

objc::Strong<objc::Object> sharedInstanceMessage(objc::Object*, objc::SEL) {
    return objc::Strong<objc::Object>(AVAudioSession::sharedInstance());
}

} // namespace

AVAudioSession* AVAudioSession::sharedInstance() {
    // Leaked on purpose: the worker thread reads it until the very end of the process.
    static AVAudioSession* const session = objc::make<AVAudioSession>().leak();
    return session;
}

bool AVAudioSession::setCategory(const std::string& category, unsigned long options, objc::Strong<objc::Object>* error) {
    if (error) *error = nullptr;
    if (!knownCategory(category)) return false;
    std::lock_guard<std::mutex> g(lock_);
    category_ = category;
    options_ = options;
    return true;
}

bool AVAudioSession::setCategory(const std::string& category, objc::Strong<objc::Object>* error) {
    return setCategory(category, 0, error);
}

bool AVAudioSession::setActive(bool active, objc::Strong<objc::Object>* error) {
    if (error) *error = nullptr;
    std::lock_guard<std::mutex> g(lock_);
    active_ = active;
    return true;
}

std::string AVAudioSession::category() const {
    std::lock_guard<std::mutex> g(lock_);
    return category_;
}

unsigned long AVAudioSession::categoryOptions() const {
    std::lock_guard<std::mutex> g(lock_);
    return options_;
}

bool AVAudioSession::isActive() const {
    std::lock_guard<std::mutex> g(lock_);
    return active_;
}

AVAudioSession::State AVAudioSession::state() const {
    std::lock_guard<std::mutex> g(lock_);
    return {category_, options_, active_};
}

void AVAudioSession::registerMethods(objc::ClassBuilder<AVAudioSession>& b) {
    b.classMethod("sharedInstance", &sharedInstanceMessage);
    b.method<&AVAudioSession::categoryOptions>("categoryOptions");
    b.method<&AVAudioSession::isActive>("isActive");
}

OBJC_CLASS_DEFINE(AVAudioSession, objc::NSObject)
