#pragma once
// A bundle: a folder with an Info.plist, resources and string tables. Bundle
// paths are host paths; installed apps are found under the device's
// /Applications/*.app.
#include "platform/objc/Runtime.h"

#include <mutex>
#include <string>
#include <string_view>

class NSDictionary;

extern const std::string kCFBundleNameKey;       // "CFBundleName"
extern const std::string kCFBundleIdentifierKey; // "CFBundleIdentifier"

class NSBundle : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSBundle)
public:
    NSBundle() = default;

    // The program's bundle: the folder given to setMainBundlePath, by default the
    // folder of the running executable. Never null.
    static NSBundle* mainBundle();
    // Call before mainBundle() is first used, or to move it (tests).
    static void setMainBundlePath(std::string hostPath);
    // The bundle of an installed app: the first (by folder name) of the device's
    // /Applications/*.app whose Info.plist has this CFBundleIdentifier; null when none.
    static objc::Strong<NSBundle> bundleWithIdentifier(std::string_view identifier);
    // The bundle at a host folder; null when it is not a folder.
    static objc::Strong<NSBundle> bundleWithPath(std::string_view hostPath);

    const std::string& bundlePath() const { return path_; }
    // The CFBundleIdentifier, or empty.
    std::string bundleIdentifier() const;
    // "<bundle>/<name>.<ext>" (or "<bundle>/<name>" when ext is empty) when a
    // regular file is there, else empty.
    std::string pathForResource(std::string_view name, std::string_view ext) const;
    // Info.plist (XML or binary), read once; an empty dictionary when missing or bad.
    NSDictionary* infoDictionary() const;
    objc::Strong<objc::Object> objectForInfoDictionaryKey(std::string_view key) const;

    // The translation of key in the table (default "Localizable") through gettext,
    // with the catalogues under "<bundle>/locale/<language>/LC_MESSAGES/<table>.mo"
    // and the language of the process's LC_MESSAGES locale (or LANGUAGE). A
    // missing entry gives value, or the key itself when value is empty.
    std::string localizedStringForKey(std::string_view key, std::string_view value, std::string_view table) const;

private:
    std::string path_;                        // host folder
    std::string deviceInfoPath_;              // its Info.plist as a device path, when found on the device
    mutable std::once_flag infoOnce_;         // Info.plist read once
    mutable objc::Strong<NSDictionary> info_; // its dictionary
};
