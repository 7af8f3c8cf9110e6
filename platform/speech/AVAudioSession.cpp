#include "AVAudioSession.h"

#include "platform/foundation/NSString.h"

const char* const AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";

namespace {

bool knownCategory(const std::string& c) {
    return c == AVAudioSessionCategoryAmbient || c == AVAudioSessionCategorySoloAmbient || c == AVAudioSessionCategoryPlayback;
}

objc::Strong<objc::Object> sharedInstanceMessage(objc::Object*, objc::SEL) {
    return objc::Strong<objc::Object>(AVAudioSession::sharedInstance());
}

// Object arguments arrive as Object*, the runtime's calling form.
bool setCategoryWithOptionsMessage(objc::Object* self, objc::SEL, objc::Object* categoryObject, unsigned long options,
                                   objc::Strong<objc::Object>* error) {
    auto* category = objc::cast<NSString>(categoryObject);
    if (!category) {
        if (error) *error = nullptr;
        return false;
    }
    return static_cast<AVAudioSession*>(self)->setCategory(category->str(), options, error);
}

bool setCategoryMessage(objc::Object* self, objc::SEL, objc::Object* category, objc::Strong<objc::Object>* error) {
    // The selector can be null because the function called here leaves that parameter unused.
    return setCategoryWithOptionsMessage(self, nullptr, category, 0, error);
}

objc::Strong<objc::Object> categoryMessage(objc::Object* self, objc::SEL) {
    return NSString::string(static_cast<AVAudioSession*>(self)->category());
}

} // namespace

// Made on the first call. The initialisation of a function-local static runs once even when
// several threads arrive together.
AVAudioSession* AVAudioSession::sharedInstance() {
    // Leaked on purpose: the worker thread reads it until the very end of the process.
    static AVAudioSession* const session = objc::make<AVAudioSession>().leak();
    return session;
}

bool AVAudioSession::setCategory(const std::string& category, unsigned long options, objc::Strong<objc::Object>* error) {
    if (error) *error = nullptr;
    // Refused before either field is written, so the old category and options stay paired.
    if (!knownCategory(category)) return false;
    std::lock_guard<std::mutex> g(lock_);
    category_ = category;
    options_ = options;
    return true;
}

bool AVAudioSession::setCategory(const std::string& category, objc::Strong<objc::Object>* error) {
    // Options given earlier do not survive this call: after a call with options 2, it sets them
    // back to 0.
    return setCategory(category, 0, error);
}

bool AVAudioSession::setActive(bool active, objc::Strong<objc::Object>* error) {
    if (error) *error = nullptr;
    std::lock_guard<std::mutex> g(lock_);
    active_ = active;
    return true;
}

std::string AVAudioSession::category() const {
    // The copy is made under the lock. A reference would let the caller read the string while
    // setCategory rewrites it.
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
    // Calling the three getters in turn would take the lock three times, and a setCategory on
    // another thread could fall in between.
    std::lock_guard<std::mutex> g(lock_);
    return {category_, options_, active_};
}

void AVAudioSession::registerMethods(objc::ClassBuilder<AVAudioSession>& b) {
    b.classMethod("sharedInstance", &sharedInstanceMessage);
    b.function("setCategory:withOptions:error:", &setCategoryWithOptionsMessage);
    b.function("setCategory:error:", &setCategoryMessage);
    b.method<&AVAudioSession::setActive>("setActive:error:");
    b.function("category", &categoryMessage);
    b.method<&AVAudioSession::categoryOptions>("categoryOptions");
    b.method<&AVAudioSession::isActive>("isActive");
}

OBJC_CLASS_DEFINE(AVAudioSession, objc::NSObject)
