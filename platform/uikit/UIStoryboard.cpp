#include "UIStoryboard.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "platform/uikit/UIViewController.h"

#include <cstdio>
#include <iterator>
#include <set>
#include <utility>

using objc::Strong;
using objc::operator""_sel;

namespace {

// Returns false so that a check can report and leave in one statement; a null error drops the
// reason.
bool fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

// The non-empty string under key, or false with the reason.
bool readString(const NSDictionary* d, std::string_view key, std::string_view what, std::string* out, std::string* error) {
    Strong<NSString> s = d->stringForKey(key);
    if (!s || s->str().empty())
        return fail(error, std::string(what) + ": \"" + std::string(key) + "\" must be a non-empty string");
    *out = s->str();
    return true;
}

// On failure d may hold the scenes read so far; parseStoryboard then discards it whole.
bool readScenes(const NSDictionary* top, StoryboardDescription& d, std::string* error) {
    auto scenes = objc::cast<NSArray>(top->objectForKey("scenes"));
    if (!scenes || scenes->count() == 0) return fail(error, "\"scenes\" must be a non-empty array");
    std::set<std::string, std::less<>> seen;
    for (const auto& item : *scenes) {
        auto scene = objc::cast<NSDictionary>(item);
        if (!scene) return fail(error, "every scene must be an object");
        StoryboardDescription::Scene s;
        if (!readString(scene, "storyboardIdentifier", "scene", &s.identifier, error)) return false;
        // The identifier is read first because this message names the scene by it.
        if (!readString(scene, "class", "scene \"" + s.identifier + "\"", &s.className, error)) return false;
        // Lookups return the first match, so a second scene with the same identifier could not be
        // reached.
        if (!seen.insert(s.identifier).second) return fail(error, "scene \"" + s.identifier + "\" appears twice");
        d.scenes.push_back(std::move(s));
    }
    return true;
}

bool readSegues(const NSDictionary* top, StoryboardDescription& d, std::string* error) {
    Strong<objc::Object> value = top->objectForKey("segues");
    if (!value) return true;
    auto segues = objc::cast<NSArray>(value);
    if (!segues) return fail(error, "\"segues\" must be an array");
    for (const auto& item : *segues) {
        auto segue = objc::cast<NSDictionary>(item);
        if (!segue) return fail(error, "every segue must be an object");
        StoryboardDescription::Segue s;
        std::string kind;
        if (!readString(segue, "identifier", "segue", &s.identifier, error)) return false;
        std::string what = "segue \"" + s.identifier + "\"";
        if (!readString(segue, "source", what, &s.source, error) ||
            !readString(segue, "destination", what, &s.destination, error) || !readString(segue, "kind", what, &kind, error))
            return false;
        if (!d.scene(s.source)) return fail(error, what + ": no scene \"" + s.source + "\"");
        if (!d.scene(s.destination)) return fail(error, what + ": no scene \"" + s.destination + "\"");
        if (kind == "custom") {
            s.custom = true;
            if (!readString(segue, "class", what, &s.className, error)) return false;
        } else if (kind != "modal") {
            return fail(error, what + ": kind \"" + kind + "\" is neither \"modal\" nor \"custom\"");
        }
        if (d.segue(s.source, s.identifier)) return fail(error, what + " leaves scene \"" + s.source + "\" twice");
        d.segues.push_back(std::move(s));
    }
    return true;
}

} // namespace

// The result points into scenes, so it must not be kept once scenes are added or the description
// is destroyed.
const StoryboardDescription::Scene* StoryboardDescription::scene(std::string_view identifier) const {
    for (const auto& s : scenes)
        if (s.identifier == identifier) return &s;
    return nullptr;
}

const StoryboardDescription::Segue* StoryboardDescription::segue(std::string_view source, std::string_view identifier) const {
    for (const auto& s : segues)
        if (s.source == source && s.identifier == identifier) return &s;
    return nullptr;
}

// Gives either a complete description or nullopt with the first problem found in error, which may
// be null.
std::optional<StoryboardDescription> parseStoryboard(std::span<const unsigned char> bytes, std::string* error) {
    auto top = objc::cast<NSDictionary>(NSJSONSerialization::JSONObjectWithBytes(bytes));
    if (!top) {
        fail(error, "not a JSON object");
        return std::nullopt;
    }
    StoryboardDescription d;
    if (!readScenes(top, d, error) || !readSegues(top, d, error)) return std::nullopt;
    if (!readString(top, "initialScene", "storyboard", &d.initialScene, error)) return std::nullopt;
    // With this check, a parsed description's initial scene can be looked up without failing.
    if (!d.scene(d.initialScene)) {
        fail(error, "initial scene \"" + d.initialScene + "\" is not a scene");
        return std::nullopt;
    }
    return d;
}

void UIStoryboard::registerMethods(objc::ClassBuilder<UIStoryboard>& b) {
    b.classMethod(
        "storyboardWithName:bundle:", +[](objc::Object*, objc::SEL, objc::Object* name, objc::Object* bundle) {
            return Strong<objc::Object>(
                UIStoryboard::storyboardWithNameBundle(objc::cast<NSString>(name), objc::cast<NSBundle>(bundle)));
        });
    b.method<&UIStoryboard::instantiateInitialViewController>("instantiateInitialViewController");
    b.method<&UIStoryboard::instantiateViewControllerWithIdentifier>("instantiateViewControllerWithIdentifier:");
}
OBJC_CLASS_DEFINE(UIStoryboard, objc::NSObject)

Strong<UIStoryboard> UIStoryboard::storyboardWithNameBundle(NSString* name, NSBundle* bundle) {
    if (!name) return {};
    return storyboardWithName(name->str(), bundle);
}

Strong<UIStoryboard> UIStoryboard::storyboardWithName(std::string_view name, NSBundle* bundle) {
    if (!bundle) bundle = NSBundle::mainBundle();
    std::string path = bundle->pathForResource(name, "storyboard");
    if (path.empty() || name.find('/') != std::string_view::npos) {
        std::fprintf(stderr, "UIStoryboard: no storyboard \"%.*s\" in %s\n", static_cast<int>(name.size()), name.data(),
                     bundle->bundlePath().c_str());
        return {};
    }
    // A regular file only (a FIFO cannot block the start), read inside the device
    // root when the bundle is in the device; one byte past the limit tells a larger file.
    std::optional<std::vector<unsigned char>> bytes = device::readHostFile(path, kMaxFileBytes + 1);
    std::string error;
    std::optional<StoryboardDescription> d;
    if (!bytes) error = "cannot be read (a regular file of at most 1 MiB)";
    else if (bytes->size() > kMaxFileBytes) error = "larger than 1 MiB";
    else d = parseStoryboard(*bytes, &error);
    if (!d) {
        std::fprintf(stderr, "UIStoryboard: %s: %s\n", path.c_str(), error.c_str());
        return {};
    }
    return storyboardWithDescription(std::move(*d));
}

// Takes the description as given, without the checks of parseStoryboard; an unknown scene then
// shows up only when it is instantiated.
Strong<UIStoryboard> UIStoryboard::storyboardWithDescription(StoryboardDescription description) {
    auto s = objc::make<UIStoryboard>();
    s->description_ = std::move(description);
    return s;
}

Strong<UIViewController> UIStoryboard::instantiateInitialViewController() { return instantiateScene(description_.initialScene); }

Strong<UIViewController> UIStoryboard::instantiateViewControllerWithIdentifier(NSString* identifier) {
    // A null identifier is looked up as an empty one, which no parsed scene has, so it ends in the
    // message for an unknown scene.
    return instantiateScene(identifier ? std::string_view(identifier->str()) : std::string_view());
}

Strong<UIViewController> UIStoryboard::instantiateScene(std::string_view identifier) {
    const StoryboardDescription::Scene* scene = description_.scene(identifier);
    if (!scene) {
        std::fprintf(stderr, "UIStoryboard: no scene with identifier \"%.*s\"\n", static_cast<int>(identifier.size()),
                     identifier.data());
        return {};
    }
    objc::Class* cls = objc::objc_getClass(scene->className);
    Strong<objc::Object> blank = objc::class_createInstance(cls);
    if (!blank || !objc::isKindOfClass(blank.get(), UIViewController::classObject())) {
        std::fprintf(stderr, "UIStoryboard: scene \"%s\": class \"%s\" %s\n", scene->identifier.c_str(), scene->className.c_str(),
                     cls ? "is not a view controller" : "does not exist");
        return {};
    }
    auto vc = objc::cast<UIViewController>(objc::send<Strong<objc::Object>>(blank, "init"_sel));
    if (!vc) {
        std::fprintf(stderr, "UIStoryboard: scene \"%s\": \"init\" of %s gave no view controller\n", scene->identifier.c_str(),
                     scene->className.c_str());
        return {};
    }
    vc->setStoryboardScene(this, scene->identifier);
    return vc;
}

// Points into this storyboard's description and is valid only while the storyboard lives.
const StoryboardDescription::Segue* UIStoryboard::findSegue(std::string_view source, std::string_view identifier) const {
    return description_.segue(source, identifier);
}

Strong<UIStoryboardSegue> UIStoryboard::makeSegue(const StoryboardDescription::Segue& desc, UIViewController* source) {
    objc::Class* cls = desc.custom ? objc::objc_getClass(desc.className) : UIStoryboardModalSegue::classObject();
    Strong<objc::Object> blank = objc::class_createInstance(cls);
    // The class is checked before the destination is created, so a wrong class name does not build
    // a view controller for nothing.
    if (!blank || !objc::isKindOfClass(blank.get(), UIStoryboardSegue::classObject())) {
        std::fprintf(stderr, "UIStoryboard: segue \"%s\": class \"%s\" %s\n", desc.identifier.c_str(), desc.className.c_str(),
                     cls ? "is not a storyboard segue" : "does not exist");
        return {};
    }
    // Each call creates a new destination controller, even for a segue made before.
    Strong<UIViewController> destination = instantiateScene(desc.destination);
    if (!destination) {
        std::fprintf(stderr, "UIStoryboard: segue \"%s\" not performed: no destination\n", desc.identifier.c_str());
        return {};
    }
    // The message takes plain pointers; this reference and destination keep both objects alive
    // until the initialiser returns.
    Strong<NSString> identifier = NSString::string(desc.identifier);
    auto segue = objc::cast<UIStoryboardSegue>(objc::send<Strong<objc::Object>>(
        blank, "initWithIdentifier:source:destination:"_sel, identifier.get(), source, destination.get()));
    if (!segue) std::fprintf(stderr, "UIStoryboard: segue \"%s\": its initialiser gave no segue\n", desc.identifier.c_str());
    return segue;
}
