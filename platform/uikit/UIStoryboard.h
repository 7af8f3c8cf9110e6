#pragma once
// Storyboards: the scenes of an app and the segues between them, read from a description
// file in a bundle, and the controllers made from them by class name through the runtime.
//
// The file is "<bundle>/<name>.storyboard", a JSON object:
//
//   {
//     "initialScene": "Main",                      storyboard identifier of the initial scene
//     "scenes": [                                  at least one
//       { "storyboardIdentifier": "Main", "class": "ViewController" },
//       { "storyboardIdentifier": "Picker", "class": "ColorPicker" }
//     ],
//     "segues": [                                  may be left out
//       { "identifier": "colorPicker", "source": "Main", "destination": "Picker",
//         "kind": "custom", "class": "UIStoryboardBlurSegue" },
//       { "identifier": "about", "source": "Main", "destination": "About", "kind": "modal" }
//     ]
//   }
//
// Scene identifiers are unique and non-empty; a segue's source and destination name scenes;
// its identifier is unique among the segues of its source scene; "kind" is "modal" (an
// animated modal presentation) or "custom" (an instance of "class", a UIStoryboardSegue
// subclass, whose "perform" does the transition). Anything else makes the file invalid.
#include "platform/objc/Runtime.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class NSBundle;
class NSString;
class UIStoryboardSegue;
class UIViewController;

// What a storyboard file says, checked.
struct StoryboardDescription {
    struct Scene {
        std::string identifier; // storyboard identifier
        std::string className;  // the controller's class
    };
    struct Segue {
        std::string identifier;  // what performSegueWithIdentifier: names
        std::string source;      // scene it leaves from
        std::string destination; // scene it leads to
        bool custom = false;     // kind "custom" (else "modal")
        std::string className;   // the segue class of a custom segue
    };
    std::string initialScene;  // storyboard identifier of the initial scene
    std::vector<Scene> scenes; // in file order
    std::vector<Segue> segues; // in file order

    const Scene* scene(std::string_view identifier) const;
    const Segue* segue(std::string_view source, std::string_view identifier) const;
};

// The description in the bytes of a storyboard file; nothing, with *error saying why, when
// they are not a valid one.
std::optional<StoryboardDescription> parseStoryboard(std::span<const unsigned char> bytes, std::string* error = nullptr);

class UIStoryboard : public objc::NSObject {
    OBJC_CLASS_DECLARE(UIStoryboard)
public:
    // Files larger than this are refused.
    static constexpr size_t kMaxFileBytes = 1 << 20;

    UIStoryboard() = default;

    // "storyboardWithName:bundle:" (class-level): "<name>.storyboard" in the bundle (null:
    // the main bundle); null, with a message on standard error, when it is missing or invalid.
    static objc::Strong<UIStoryboard> storyboardWithNameBundle(NSString* name, NSBundle* bundle);
    static objc::Strong<UIStoryboard> storyboardWithName(std::string_view name, NSBundle* bundle = nullptr);
    static objc::Strong<UIStoryboard> storyboardWithDescription(StoryboardDescription description);

    // "instantiateInitialViewController", "instantiateViewControllerWithIdentifier:": a new
    // controller of the scene's class, made through the runtime (alloc, then "init"); null,
    // with a message on standard error, for an unknown scene or class, or a class that is not
    // a UIViewController.
    objc::Strong<UIViewController> instantiateInitialViewController();
    objc::Strong<UIViewController> instantiateViewControllerWithIdentifier(NSString* identifier);
    objc::Strong<UIViewController> instantiateScene(std::string_view identifier);

    // The segue with identifier from the source scene, or null when there is none.
    const StoryboardDescription::Segue* findSegue(std::string_view source, std::string_view identifier) const;
    // A new segue for desc from source to a new destination controller, made through the
    // runtime ("initWithIdentifier:source:destination:"); null, with a message, when the
    // destination or the segue class cannot be made.
    objc::Strong<UIStoryboardSegue> makeSegue(const StoryboardDescription::Segue& desc, UIViewController* source);

    const StoryboardDescription& description() const { return description_; }

private:
    StoryboardDescription description_; // the checked file
};
