#pragma once
// The bulletin board's store: the bulletins the lock screen and Notification
// Centre list, kept in a file so that they come back after a respring or a crash
// until they are cleared.
//
// The file holds one line per bulletin, oldest first: "bulletin ID DATE SECTION
// TITLE MESSAGE", the texts as control-protocol fields. A post appends its line
// in one write (a line cut short by a power loss is ignored when read); every
// other change, and the first read, replace the file atomically.
#include "platform/springboard/ControlProtocol.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct StoredBulletin {
    long id = 0;                // the bulletin's number
    double date = 0;            // when it was posted, seconds since 1970
    sbcontrol::Field section;   // the posting app's bundle identifier, or absent
    sbcontrol::Field title;     // or absent
    sbcontrol::Field message;   // or absent
};

// One bulletin's line, without the newline; and back (nullopt when malformed).
std::string formatStoredBulletin(const StoredBulletin& b);
std::optional<StoredBulletin> parseStoredBulletin(std::string_view line);

class BulletinStore {
public:
    // The store's device path.
    static constexpr const char* kPath = "/var/mobile/Library/BulletinBoard/bulletins.txt";
    // The newest this many are kept; older ones leave the store (not the screen).
    static constexpr size_t kMaxBulletins = 2000;

    // Reads the store at hostPath (creating its folder), drops malformed lines and
    // all but the newest kMaxBulletins, and writes it back compacted. Oldest first.
    std::vector<StoredBulletin> open(const std::string& hostPath);
    // Adds a bulletin; false when it could not be written.
    bool append(const StoredBulletin& b);
    // Removes every bulletin, or those of one app.
    bool removeAll();
    bool removeApp(const std::string& section);
    size_t count() const { return kept_.size(); }

private:
    bool rewrite();

    std::string path_;                     // host path of the file, empty before open
    std::vector<StoredBulletin> kept_;     // what the file holds, oldest first
};
