#pragma once
// The bulletin board's store: the bulletins the lock screen and Notification
// Centre list, kept in a file so that they come back after a respring or a crash
// until they are cleared.
//
// The file is a journal read from the top: "bulletin ID DATE SECTION TITLE MESSAGE"
// adds a bulletin, "replace ID TITLE MESSAGE" changes its texts and "remove ID" takes
// it away, the texts as control-protocol fields. A post, a replacement and a removal
// each append their line in one write (a line cut short by a power loss is ignored
// when read); clearing, the first read and a journal grown past its bound replace the
// file atomically with one line per bulletin kept, oldest first.
#include "platform/springboard/ControlProtocol.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct StoredBulletin {
    long id = 0;              // the bulletin's number
    double date = 0;          // when it was posted, seconds since 1970
    sbcontrol::Field section; // the posting app's bundle identifier, or absent
    sbcontrol::Field title;   // or absent
    sbcontrol::Field message; // or absent
};

// One bulletin's line, without the newline; and back (nullopt when malformed).
std::string formatStoredBulletin(const StoredBulletin& b);
std::optional<StoredBulletin> parseStoredBulletin(std::string_view line);
// The bulletins a store file's text leaves, oldest first: its journal applied line by
// line; malformed lines, a last line without its newline and changes to unknown
// numbers are passed over.
std::vector<StoredBulletin> readStoredBulletins(std::string_view text);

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
    // Changes the texts of a kept bulletin; true when it is not kept (nothing to record).
    bool replace(long id, const sbcontrol::Field& title, const sbcontrol::Field& message);
    // Takes a kept bulletin away; true when it is not kept.
    bool remove(long id);
    // Removes every bulletin, or those of one app.
    bool removeAll();
    bool removeApp(const std::string& section);
    size_t count() const { return kept_.size(); }

private:
    bool rewrite();
    // Appends one journal line, compacting the file instead once it holds too many.
    bool record(const std::string& line);
    StoredBulletin* find(long id);

    std::string path_;                 // host path of the file, empty before open
    std::vector<StoredBulletin> kept_; // what the file holds, oldest first
    size_t lines_ = 0;                 // journal lines in the file
};
