#pragma once
// File operations on device paths (see Device.h).
#include "platform/objc/Runtime.h"

#include <string>
#include <string_view>
#include <vector>

class NSData;

class NSFileManager : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSFileManager)
public:
    // The shared manager; never null, never freed.
    static NSFileManager* defaultManager();

    // True when the file system has an entry at the path: any kind, also an
    // empty file, a directory or a symbolic link whose target is missing (the
    // link itself is the entry). One lstat call.
    bool fileExistsAtPath(std::string_view devicePath) const;
    // The same; isDirectory (may be null) is set for a directory, not for a link to one.
    bool fileExistsAtPath(std::string_view devicePath, bool* isDirectory) const;
    // Creates the folder with mode 0755; with intermediates, also its missing
    // parents, and an existing folder is success. False otherwise, also when a
    // file is in the way.
    bool createDirectoryAtPath(std::string_view devicePath, bool withIntermediateDirectories);
    // Removes a file, a link, or a folder with all it holds. False when nothing
    // is there (also for an entry already removed) or it cannot be removed.
    bool removeItemAtPath(std::string_view devicePath);
    // The bytes of a regular file, or null (see NSData::dataWithContentsOfFile).
    objc::Strong<NSData> contentsAtPath(std::string_view devicePath) const;
    // Replaces the file atomically with data (null data: an empty file).
    bool createFileAtPath(std::string_view devicePath, const NSData* data);
    // The names in a folder, sorted, without "." and ".."; empty on failure.
    std::vector<std::string> contentsOfDirectoryAtPath(std::string_view devicePath) const;
};
