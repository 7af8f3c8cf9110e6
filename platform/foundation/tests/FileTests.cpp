#include "DeviceFixture.h"

#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <csignal>
#include <random>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using objc::Strong;

namespace {

const char* const kPrefs = "/var/mobile/Library/Preferences/Parlume";

TEST(DevicePath, ResolvesAbsolutePathsInsideTheRoot) {
    std::string previous = device::root();
    device::setRoot("/srv/dev/");
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"/usr/bin/killall", "/srv/dev/usr/bin/killall"},
             {"/var/mobile/Library/Preferences/Parlume/", "/srv/dev/var/mobile/Library/Preferences/Parlume/"},
             {"/", "/srv/dev/"},
             {"/../../etc/passwd", "/srv/dev/etc/passwd"},
             {"/a/./b/../c", "/srv/dev/a/c"},
             {"//a//b", "/srv/dev/a/b"},
             {"relative/file", "relative/file"},
             {"", ""},
         })
        EXPECT_EQ(device::path(c.in), c.out) << c.in;
    device::setRoot("/");
    EXPECT_EQ(device::path("/usr/bin/killall"), "/usr/bin/killall");
    EXPECT_EQ(device::path("/x/../etc"), "/etc");
    device::setRoot(previous);
}

// A device path as the *at calls take it: relative to the root's descriptor,
// with "." and ".." resolved lexically; the descriptor follows the root when it
// changes, and a root that does not exist yet leaves the host path.
TEST_F(DeviceTest, LocationsResolveAgainstTheRootsDescriptor) {
    int fd = device::rootDescriptor();
    ASSERT_GE(fd, 0);
    struct stat a, b;
    ASSERT_EQ(fstat(fd, &a), 0);
    ASSERT_EQ(stat(root_.c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino) << "the descriptor is the root's";
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"/usr/bin/killall", "usr/bin/killall"},
             {"/var/mobile/Library/Preferences/Parlume/", "var/mobile/Library/Preferences/Parlume/"},
             {"/", "."},
             {"/..", "."},
             {"/../../etc/passwd", "etc/passwd"},
             {"/a/./b/../c", "a/c"},
             {"//a//b", "a/b"},
             {"/a/b/.", "a/b"},
             {"/a/b/..", "a"},
             {"/a/.hidden/..b/.../c.", "a/.hidden/..b/.../c."},
         }) {
        device::Location at(c.in);
        EXPECT_EQ(at.dir(), fd) << c.in;
        EXPECT_STREQ(at.path(), c.out) << c.in;
    }
    device::Location relative("relative/file");
    EXPECT_EQ(relative.dir(), AT_FDCWD);
    EXPECT_STREQ(relative.path(), "relative/file");
    std::string longPath = "/" + std::string(300, 'n') + "/" + std::string(200, 'm');
    device::Location spilled(longPath);
    EXPECT_EQ(std::string(spilled.path()), longPath.substr(1)) << "a path longer than the inline buffer";
    // Long paths are looked at sixteen bytes at a time: a "." or ".." component or a
    // doubled slash is found wherever it falls against those blocks, the tail included,
    // and names that only begin with dots are left alone.
    for (size_t k = 1; k < 40; ++k) {
        const std::string head(k, 'a');
        struct LongCase {
            std::string in, out;
        };
        for (const LongCase& c : {LongCase{"/" + head + "/./b/cdefghijklmnop", head + "/b/cdefghijklmnop"},
                                  LongCase{"/" + head + "//b/cdefghijklmnop", head + "/b/cdefghijklmnop"},
                                  LongCase{"/" + head + "/../b/cdefghijklmnop", "b/cdefghijklmnop"},
                                  LongCase{"/cdefghijklmnopq/" + head + "/.", "cdefghijklmnopq/" + head},
                                  LongCase{"/cdefghijklmnopq/" + head + "/..", "cdefghijklmnopq"},
                                  LongCase{"/" + head + "/.b/..c/...", head + "/.b/..c/..."}}) {
            device::Location at(c.in);
            EXPECT_STREQ(at.path(), c.out.c_str()) << c.in;
        }
    }

    // ".." cannot climb out: the file above the root is not the one found.
    put("/etc/passwd", "device's own");
    EXPECT_EQ(NSString::stringWithContentsOfFile("/../../etc/passwd")->str(), "device's own");

    // Another root: the same descriptor number, now the new root's.
    std::string other = root_ + "-other";
    ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
    std::ofstream(other + "/marker") << "other";
    device::setRoot(other);
    EXPECT_EQ(device::rootDescriptor(), fd);
    EXPECT_EQ(NSString::stringWithContentsOfFile("/marker")->str(), "other");
    EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath("/etc/passwd"));

    // A root that does not exist yet: host paths, until it is made.
    std::string later = root_ + "-later";
    device::setRoot(later);
    EXPECT_LT(device::rootDescriptor(), 0);
    device::Location missing("/var/x");
    EXPECT_EQ(missing.dir(), AT_FDCWD);
    EXPECT_EQ(std::string(missing.path()), later + "/var/x");
    EXPECT_TRUE(NSFileManager::defaultManager()->createDirectoryAtPath("/var", true));
    EXPECT_TRUE(NSString::string("made")->writeToFile("/var/x", true));
    EXPECT_EQ(device::rootDescriptor(), fd) << "opened once the root exists";
    EXPECT_EQ(NSString::stringWithContentsOfFile("/var/x")->str(), "made");
    device::setRoot(root_);
    std::filesystem::remove_all(other);
    std::filesystem::remove_all(later);
}

// The cases run from the strongest source to the weakest: the flag, then PARLUME_DEVICE_ROOT, then
// the default. The default itself takes XDG_DATA_HOME before HOME. Each step removes or leaves out
// the stronger source, so the next one shows through.
TEST(DevicePath, ConfigureTakesTheFlagThenTheEnvironmentThenTheDefault) {
    std::string previous = device::root();
    const char* h = getenv("HOME");
    // Copied into a string because the pointer from getenv may stop being valid once setenv
    // changes the variable.
    std::string home = h ? h : "";
    setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(device::defaultRoot(), "/xdg/parlume/device");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(device::defaultRoot(), "/home/u/.local/share/parlume/device");

    // Set before the flag cases, so that they show the flag winning over a variable that is
    // present.
    setenv("PARLUME_DEVICE_ROOT", "/from/env", 1);
    char a0[] = "prog", a1[] = "--root", a2[] = "/from/flag", a3[] = "keep";
    char* argv[] = {a0, a1, a2, a3, nullptr};
    int argc = 4;
    // configure takes the flag and its value out of the arguments: argc goes from 4 to 2 and
    // "keep" moves from index 3 to index 1.
    device::configure(argc, argv);
    EXPECT_EQ(device::root(), "/from/flag");
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "keep");

    // In this form flag and value are one argument, so argc drops by one, from 2 to 1.
    char b1[] = "--root=/eq/form";
    char* argv2[] = {a0, b1, nullptr};
    argc = 2;
    device::configure(argc, argv2);
    EXPECT_EQ(device::root(), "/eq/form");
    EXPECT_EQ(argc, 1);

    char* argv3[] = {a0, nullptr};
    argc = 1;
    device::configure(argc, argv3);
    EXPECT_EQ(device::root(), "/from/env");
    unsetenv("PARLUME_DEVICE_ROOT");
    // The variable is gone and XDG_DATA_HOME was unset above, so the root now comes from HOME.
    device::configure(argc, argv3);
    EXPECT_EQ(device::root(), "/home/u/.local/share/parlume/device");
    setenv("HOME", home.c_str(), 1);
    device::setRoot(previous);
}

using FileTest = DeviceTest;

TEST_F(FileTest, PresenceIsAnyEntry) {
    NSFileManager* fm = NSFileManager::defaultManager();
    put("/f/empty", "");
    put("/f/full", "x");
    ASSERT_EQ(mkfifo(host("/f/fifo").c_str(), 0644), 0);
    // The link leads nowhere and still has to count as present. A check that followed links, as
    // stat does, would report it missing.
    ASSERT_EQ(symlink("/nowhere", host("/f/dangling").c_str()), 0);
    for (const char* p : {"/f/empty", "/f/full", "/f", "/f/fifo", "/f/dangling"}) EXPECT_TRUE(fm->fileExistsAtPath(p)) << p;
    for (const char* p : {"/f/missing", "/g/missing", ""}) EXPECT_FALSE(fm->fileExistsAtPath(p)) << p;
    bool dir = false;
    EXPECT_TRUE(fm->fileExistsAtPath("/f", &dir));
    EXPECT_TRUE(dir);
    // dir is still true from the call before, so the false expected below proves that the call
    // writes its result for files as well.
    EXPECT_TRUE(fm->fileExistsAtPath("/f/full", &dir));
    EXPECT_FALSE(dir);
}

TEST_F(FileTest, ReadsOnlyRegularFilesAndNeverBlocks) {
    put("/r/text", "ff00aa");
    put("/r/binary", std::string("\x89PNG\0\xff", 6));
    put("/r/empty", "");
    ASSERT_EQ(mkfifo(host("/r/fifo").c_str(), 0644), 0);       // no writer: a blocking read would hang
    ASSERT_EQ(symlink("/r/text", host("/r/link").c_str()), 0); // the device's /r/text

    auto text = NSString::stringWithContentsOfFile("/r/text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->str(), "ff00aa");
    EXPECT_EQ(NSString::stringWithContentsOfFile("/r/link")->str(), "ff00aa");
    ASSERT_TRUE(NSString::stringWithContentsOfFile("/r/empty"));
    EXPECT_EQ(NSString::stringWithContentsOfFile("/r/empty")->length(), 0u);
    EXPECT_FALSE(NSString::stringWithContentsOfFile("/r/binary")) << "a byte over 127 is not ASCII";

    auto bytes = NSData::dataWithContentsOfFile("/r/binary");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->length(), 6u);
    EXPECT_EQ(bytes->bytes()[5], 0xff);

    for (const char* p : {"/r/fifo", "/r", "/r/missing"}) {
        EXPECT_FALSE(NSString::stringWithContentsOfFile(p)) << p;
        EXPECT_FALSE(NSData::dataWithContentsOfFile(p)) << p;
        EXPECT_FALSE(NSFileManager::defaultManager()->contentsAtPath(p)) << p;
    }
    // A device node outside the root, through the real paths.
    EXPECT_FALSE(fileio::readRegularFile("/dev/zero", 100));
    EXPECT_FALSE(fileio::readRegularFile("/dev/null", 100));
}

TEST_F(FileTest, ReadsAFileLargerThanItsFirstBuffer) {
    std::string big(3 << 20, 'a');
    // Every 4093rd byte gets a letter from b to u. The step does not divide evenly into
    // power-of-two block sizes, so a block that was lost, repeated or read out of order would show
    // up in the comparison.
    for (size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('b' + i % 20);
    put("/big", big);
    auto d = NSData::dataWithContentsOfFile("/big");
    ASSERT_TRUE(d);
    EXPECT_EQ(std::string(d->bytes().begin(), d->bytes().end()), big);
}

// Whole-file reads stop at their limit: a file above it reads as nothing, and
// the size a file claims is never what gets allocated.
TEST_F(FileTest, ReadsAreBoundedByTheirLimit) {
    const size_t text = fileio::maxTextFileBytes();
    EXPECT_GE(text, size_t{4096});
    EXPECT_GT(fileio::maxDataFileBytes(), text);
    put("/b/AtLimit.txt", std::string(text, 'x'));
    put("/b/OverLimit.txt", std::string(text + 1, 'x'));
    put("/b/Big", std::string(3 << 20, 'y'));
    ASSERT_TRUE(NSString::stringWithContentsOfFile("/b/AtLimit.txt"));
    EXPECT_EQ(NSString::stringWithContentsOfFile("/b/AtLimit.txt")->length(), text);
    EXPECT_FALSE(NSString::stringWithContentsOfFile("/b/OverLimit.txt"));
    ASSERT_TRUE(NSData::dataWithContentsOfFile("/b/OverLimit.txt")) << "data has the larger limit";
    EXPECT_EQ(NSData::dataWithContentsOfFile("/b/OverLimit.txt")->length(), text + 1);
    struct Case {
        const char* path;
        size_t limit;
        bool reads;
    };
    for (const Case& c : {Case{"/b/Big", 3 << 20, true}, Case{"/b/Big", (3 << 20) - 1, false}, Case{"/b/Big", 0, false},
                          Case{"/b/AtLimit.txt", text, true}, Case{"/b/AtLimit.txt", 10, false}}) {
        auto got = fileio::readRegularFile(host(c.path), c.limit);
        EXPECT_EQ(got.has_value(), c.reads) << c.path << " limit " << c.limit;
    }
    EXPECT_EQ(fileio::readRegularFile(host("/b/AtLimit.txt"), 1 << 20)->size(), text);

    // A sparse terabyte, and 200 MB: refused unread, by every reader.
    put("/b/Tera.txt", "");
    put("/b/Large.txt", "");
    ASSERT_EQ(truncate(host("/b/Tera.txt").c_str(), off_t{1} << 40), 0);
    ASSERT_EQ(truncate(host("/b/Large.txt").c_str(), off_t{200} << 20), 0);
    for (const char* p : {"/b/Tera.txt", "/b/Large.txt"}) {
        EXPECT_FALSE(NSString::stringWithContentsOfFile(p)) << p;
        EXPECT_FALSE(NSData::dataWithContentsOfFile(p)) << p;
        EXPECT_FALSE(NSFileManager::defaultManager()->contentsAtPath(p)) << p;
        EXPECT_FALSE(fileio::readRegularFileText(host(p), fileio::maxDataFileBytes())) << p;
    }
    // A file that claims no size at all still reads whole, up to the limit.
    auto status = fileio::readRegularFileText("/proc/self/status", text);
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Name:"), std::string::npos);
    EXPECT_FALSE(fileio::readRegularFileText("/proc/self/status", 16)) << "more than the limit came";
}

// The flag for atomic writing is passed as true and then as false; the outcome must be the same
// replacement in both cases.
TEST_F(FileTest, AtomicWritesReplaceTheFileWithMode0644) {
    std::string dir = std::string(kPrefs);
    ASSERT_TRUE(NSFileManager::defaultManager()->createDirectoryAtPath(dir, true));
    std::string file = dir + "/BannerColour.txt";
    ASSERT_TRUE(NSString::string("ff0000")->writeToFile(file, true));
    ASSERT_TRUE(NSString::string("00ff00")->writeToFile(file, false));
    EXPECT_EQ(slurp(file), "00ff00");
    struct stat st;
    ASSERT_EQ(stat(host(file).c_str(), &st), 0);
    // The mask removes the file type and keeps the permission, set-id and sticky bits, so an
    // unexpected extra bit fails the test too.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    const unsigned char png[] = {0x89, 'P', 'N', 'G', 0, 0xff};
    ASSERT_TRUE(NSData::dataWithBytes(png, sizeof png)->writeToFile(dir + "/Pic.png", true));
    EXPECT_EQ(slurp(dir + "/Pic.png"), std::string(reinterpret_cast<const char*>(png), sizeof png));
    // Null contents create an empty file and count as success.
    ASSERT_TRUE(NSFileManager::defaultManager()->createFileAtPath(dir + "/Marker.txt", nullptr));
    EXPECT_EQ(slurp(dir + "/Marker.txt"), "");
    // names() lists hidden entries as well, so an exact match also proves that no temporary file
    // stayed behind.
    EXPECT_EQ(names(dir), (std::vector<std::string>{"BannerColour.txt", "Marker.txt", "Pic.png"}));
}

TEST_F(FileTest, FailedWritesLeaveTheOldFileAndNoTemporary) {
    put("/w/SpeechText.txt", "old");
    struct Case {
        const char* what;
        std::string text;
        std::string path;
    };
    for (const Case& c : std::vector<Case>{
             {"non-ASCII text", "caf\xc3\xa9 \xe2\x98\xb9", "/w/SpeechText.txt"},
             {"missing folder", "new", "/w/missing/SpeechText.txt"},
             {"a directory at the target", "new", "/w"},
         }) {
        EXPECT_FALSE(NSString::string(c.text)->writeToFile(c.path, true)) << c.what;
        EXPECT_EQ(slurp("/w/SpeechText.txt"), "old") << c.what;
        EXPECT_EQ(names("/w"), std::vector<std::string>{"SpeechText.txt"}) << c.what;
    }
    EXPECT_FALSE(NSString::string("caf\xc3\xa9")->writeToFile("/w/Fresh.txt", true));
    EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath("/w/Fresh.txt")) << "no file made by a refused write";
}

TEST_F(FileTest, NoPermissionFailsTheWrite) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    put("/ro/Value.txt", "old");
    // The file itself stays writable. What goes away is the right to add or rename entries in its
    // folder, and a write that replaces the file needs that right.
    ASSERT_EQ(chmod(host("/ro").c_str(), 0555), 0);
    EXPECT_FALSE(NSString::string("new")->writeToFile("/ro/Value.txt", true));
    EXPECT_EQ(slurp("/ro/Value.txt"), "old");
    // The fixture restores rights on the root directory alone, so this folder must be writable
    // again before its contents can be deleted.
    chmod(host("/ro").c_str(), 0755);
}

TEST_F(FileTest, AFullDiskFailsTheWriteAndCleansUp) {
    // A file size limit makes write() fail part way, as a full disk does.
    put("/full/Value.txt", "old");
    // The size limit is set in a child process, because in the test process it would also break
    // the writes of later tests.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ ends the process. With the signal ignored, write() returns
        // an error instead, and that error path is the one under test.
        signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are 16 bytes, far below the 4096 bytes written next.
        rlimit lim{16, 16};
        setrlimit(RLIMIT_FSIZE, &lim);
        bool ok = NSString::string(std::string(4096, 'n'))->writeToFile("/full/Value.txt", true);
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // runner. Code 0 stands for the expected outcome, a write that reported failure.
        _exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write reported success";
    EXPECT_EQ(slurp("/full/Value.txt"), "old");
    EXPECT_EQ(names("/full"), std::vector<std::string>{"Value.txt"});
}

TEST_F(FileTest, ASymlinkAtTheTargetIsReplacedNotFollowed) {
    put("/outside/victim", "precious");
    put("/s/keep", "");
    ASSERT_EQ(symlink(host("/outside/victim").c_str(), host("/s/Value.txt").c_str()), 0);
    ASSERT_TRUE(NSString::string("new")->writeToFile("/s/Value.txt", true));
    EXPECT_EQ(slurp("/outside/victim"), "precious");
    struct stat st;
    // lstat looks at the entry itself. stat would follow a link that was still there and report a
    // regular file either way.
    ASSERT_EQ(lstat(host("/s/Value.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(slurp("/s/Value.txt"), "new");
}

TEST_F(FileTest, DeleteReportsFailureForWhatIsGone) {
    NSFileManager* fm = NSFileManager::defaultManager();
    put("/d/Marker.txt", "");
    EXPECT_TRUE(fm->removeItemAtPath("/d/Marker.txt"));
    EXPECT_FALSE(fm->removeItemAtPath("/d/Marker.txt")) << "deleted twice";
    EXPECT_FALSE(fm->fileExistsAtPath("/d/Marker.txt"));
    // Here the parent folder is missing too, and the answer is still a plain false.
    EXPECT_FALSE(fm->removeItemAtPath("/never/there"));
    // A link goes, its target stays; a folder goes with its content.
    put("/d/target", "t");
    ASSERT_EQ(symlink(host("/d/target").c_str(), host("/d/link").c_str()), 0);
    EXPECT_TRUE(fm->removeItemAtPath("/d/link"));
    EXPECT_EQ(slurp("/d/target"), "t");
    put("/d/tree/a/b/c", "x");
    EXPECT_TRUE(fm->removeItemAtPath("/d/tree"));
    EXPECT_FALSE(fm->fileExistsAtPath("/d/tree"));
}

TEST_F(FileTest, CreatesFoldersWithTheirParents) {
    NSFileManager* fm = NSFileManager::defaultManager();
    // A umask of 077 would reduce a requested 0755 to 0700. The modes checked below must be 0755
    // regardless, on the intermediate folders as well as on the last one.
    mode_t old = umask(077);
    EXPECT_TRUE(fm->createDirectoryAtPath(kPrefs, true));
    umask(old);
    EXPECT_TRUE(fm->createDirectoryAtPath(kPrefs, true)) << "an existing folder is no error";
    // The existing folder that was accepted one line earlier is a failure when intermediate
    // folders are not asked for.
    EXPECT_FALSE(fm->createDirectoryAtPath(kPrefs, false));
    EXPECT_FALSE(fm->createDirectoryAtPath("/x/y/z", false)) << "parents missing";
    for (const char* p : {"/var", "/var/mobile/Library", kPrefs}) {
        struct stat st;
        ASSERT_EQ(stat(host(p).c_str(), &st), 0) << p;
        EXPECT_EQ(st.st_mode & 07777, 0755u) << p;
    }
    put("/file", "x");
    EXPECT_FALSE(fm->createDirectoryAtPath("/file/sub", true)) << "a file in the way";
    EXPECT_EQ(fm->contentsOfDirectoryAtPath("/var/mobile/Library/Preferences"), std::vector<std::string>{"Parlume"});
    // A missing folder lists as empty, so the result alone does not tell it from a folder without
    // entries.
    EXPECT_TRUE(fm->contentsOfDirectoryAtPath("/missing").empty());
}

TEST_F(FileTest, TemporaryNamesAndTheirCleanUp) {
    EXPECT_EQ(fileio::temporaryNamePrefix("A.txt"), ".A.txt.tmp-");
    // The 6 stands for the random characters that follow the prefix. A name of 300 characters has
    // to be shortened, or the temporary file could not be created.
    EXPECT_LE(fileio::temporaryNamePrefix(std::string(300, 'n')).size() + 6, size_t{NAME_MAX});
    // A temporary name needs a leading dot, the ".tmp-" marker and six letters or digits after it.
    // The rejected names each miss something: "abc12" is one character short, another has no
    // leading dot, and "abc12!" ends in punctuation.
    for (const char* n : {".A.txt.tmp-abc123", ".x.tmp-ZZZZZZ"}) EXPECT_TRUE(fileio::isTemporaryName(n)) << n;
    for (const char* n : {"A.txt", ".A.txt.tmp-abc12", "A.txt.tmp-abc123", ".A.txt.tmp-abc12!", ".hidden"})
        EXPECT_FALSE(fileio::isTemporaryName(n)) << n;
    put("/t/A.txt", "a");
    put("/t/.A.txt.tmp-Qx81zz", "partial");
    put("/t/.hidden", "h");
    // The file was made a moment ago, so a minimum age of 3600 seconds protects it. The next call
    // leaves the age out, and the default accepts a file this new.
    EXPECT_EQ(fileio::removeStaleTemporaries(host("/t"), 3600), 0u) << "too young";
    EXPECT_EQ(fileio::removeStaleTemporaries(host("/t")), 1u);
    EXPECT_EQ(names("/t"), (std::vector<std::string>{".hidden", "A.txt"}));
}

// A writer clears what killed writers left in its folder, once they are old enough
// that no live writer can still be on its way to the rename.
TEST_F(FileTest, TheNextWriterRemovesStaleTemporariesOfItsFolder) {
    put("/w/Other.txt", "o");
    put("/w/.Other.txt.tmp-old111", "left by a kill");
    put("/w/.A.txt.tmp-old222", "left by a kill");
    put("/w/.Other.txt.tmp-young1", "a writer still at work");
    put("/w/.notatemp", "kept");
    // UTIME_OMIT leaves the access time alone, and the modification time is put 5 seconds past the
    // age at which a temporary file counts as stale.
    timespec old[2] = {{0, UTIME_OMIT}, {time(nullptr) - static_cast<time_t>(fileio::kStaleTemporarySeconds) - 5, 0}};
    // ".notatemp" is aged along with the others, so its survival rests on its name and not on its
    // age. The file with "young1" keeps its fresh time and must survive for that reason.
    for (const char* n : {"/w/.Other.txt.tmp-old111", "/w/.A.txt.tmp-old222", "/w/.notatemp"})
        ASSERT_EQ(utimensat(AT_FDCWD, host(n).c_str(), old, 0), 0) << n;
    // Writing A.txt also clears the stale file that belongs to Other.txt: the clean-up covers the
    // folder, not just the target's own leftovers.
    ASSERT_TRUE(fileio::writeFileAtomically(host("/w/A.txt"), std::string_view("new")));
    EXPECT_EQ(names("/w"), (std::vector<std::string>{".Other.txt.tmp-young1", ".notatemp", "A.txt", "Other.txt"}));
}

// The rounds of the killed-writer test: a few dozen here, thousands in the soak
// (scripts/soak.sh sets PARLUME_KILLED_WRITER_ROUNDS).
int killedWriterRounds() {
    const char* env = getenv("PARLUME_KILLED_WRITER_ROUNDS");
    // atoi gives 0 for text that is not a number, so an unset, unreadable, zero or negative
    // setting ends up at the default of 40.
    int n = env ? atoi(env) : 0;
    return n > 0 ? n : 40;
}

// A writer killed at random moments while it replaces a file over and over: a
// reader running alongside, and one after each kill, only ever sees the old or
// the new content in full, and whatever a killed writer leaves besides is a
// temporary file (hidden, never taken for the target) that the clean-up removes.
// Each round lets the writer finish 0 to 2 replacements, then kills it within
// about the time one replacement takes, so that most kills land inside a write.
TEST_F(FileTest, AKilledWriterLeavesOldOrNewContent) {
    // Large enough that a replacement spends its time writing, not starting.
    const std::string a(1 << 20, 'a'), b((1 << 20) + 4096, 'b');
    put("/k/Value.txt", a);
    const std::string target = host("/k/Value.txt");
    auto started = std::chrono::steady_clock::now();
    // Four writes measure the average duration. The last one, with i = 3, writes a again, so the
    // rounds start from a known content.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(fileio::writeFileAtomically(target, std::string_view(i % 2 ? a : b)));
    auto oneWrite = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started) / 4;
    // The delay before a kill reaches up to one and a half average writes, and the window is at
    // least 200 microseconds. An average of 1000 gives a window of 1500.
    const int window = static_cast<int>(std::max<int64_t>(oneWrite.count() * 3 / 2, 200));

    std::atomic<bool> done{false};
    std::atomic<int> bad{0}, reads{0};
    // Each fork waits until the reader stands between two reads, so that no child
    // starts with a lock (the allocator's among them) the reader held at that moment
    // and that nobody would ever release in the child.
    std::atomic<bool> forking{false}, paused{false};
    std::thread reader([&] {
        while (!done.load()) {
            if (forking.load()) {
                // Tells the main thread that no read is in progress. The reader then waits here
                // until the fork is done and goes back to the top of the loop.
                paused = true;
                while (forking.load()) std::this_thread::yield();
                paused = false;
                continue;
            }
            auto got = fileio::readRegularFileText(target, fileio::maxDataFileBytes());
            // A failed read counts as bad too: the target name has to exist at every moment,
            // including the instant of replacement.
            if (!got || (*got != a && *got != b)) bad.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    // The fixed seed repeats the same series of delays on each run, although the point a kill hits
    // still depends on scheduling.
    std::mt19937 rng(12345);
    const int rounds = killedWriterRounds();
    int replacements = 0, leftovers = 0;
    for (int round = 0; round < rounds; ++round) {
        // The child sends one byte through this pipe for each finished replacement, which lets the
        // parent count them without sharing memory.
        int pipefd[2];
        ASSERT_EQ(pipe(pipefd), 0);
        // Raised before the wait and lowered right after fork returns. The child gets its own copy
        // of both flags and does not use them.
        forking = true;
        while (!paused.load()) std::this_thread::yield();
        pid_t child = fork();
        forking = false;
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipefd[0]);
            for (int i = 0;; ++i) {
                // Codes 2 and 3 tell a failed write from a failed report. The loop has no normal
                // end, so a healthy writer stops when it is killed.
                if (!fileio::writeFileAtomically(target, std::string_view(i % 2 ? a : b))) _exit(2);
                char one = 1;
                if (write(pipefd[1], &one, 1) != 1) _exit(3);
            }
        }
        // The parent must give up its own writing end. While it stayed open, the reads below would
        // never see the end of the pipe, even with the child gone.
        close(pipefd[1]);
        // Wait for round % 3 finished replacements (each one ends; EOF means the writer failed).
        int finished = 0;
        // Round 5, for example, waits for 5 % 3 = 2 bytes before the random delay starts, so kills
        // fall on a first, second or third write and sometimes later.
        char one;
        while (finished < round % 3 && read(pipefd[0], &one, 1) == 1) ++finished;
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, window)(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // The child must have died from the signal. If it left by itself, one of its writes or
        // reports failed, and the exit code says which.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed with " << WEXITSTATUS(status) << " in round " << round;
        // Replacements finished between the last awaited byte and the kill are still in the pipe.
        // Reading to the end adds one per byte.
        char buf[4096];
        ssize_t n;
        while ((n = read(pipefd[0], buf, sizeof buf)) > 0) finished += static_cast<int>(n);
        close(pipefd[0]);
        replacements += finished;
        // This read happens with the writer dead and reaped, so it sees exactly what the kill left
        // on disk.
        auto now = fileio::readRegularFileText(target, fileio::maxDataFileBytes());
        ASSERT_TRUE(now);
        ASSERT_TRUE(*now == a || *now == b) << "torn file after round " << round;
        for (const std::string& name : names("/k"))
            ASSERT_TRUE(name == "Value.txt" || fileio::isTemporaryName(name)) << name << " after round " << round;
        // The writer is gone, so its leftovers can be removed without waiting for them to age. The
        // sum counts the temporary files that kills left behind.
        leftovers += static_cast<int>(fileio::removeStaleTemporaries(host("/k")));
    }
    // The reader leaves its loop when it sees this flag, so it has to be set before the join.
    done = true;
    reader.join();
    // These two checks guard the test itself: without finished writes and without interrupted
    // ones, the checks on content would have proved nothing.
    EXPECT_GT(replacements, 0);
    EXPECT_GT(leftovers, 0) << "no kill landed inside a write";
    EXPECT_EQ(bad.load(), 0) << "of " << reads.load() << " reads";
    EXPECT_EQ(names("/k"), std::vector<std::string>{"Value.txt"});
    std::cout << "[ rounds ] " << rounds << " kills, " << replacements << " replacements, " << leftovers
              << " temporary files left by kills, " << reads.load() << " concurrent reads\n";
}

} // namespace

// The same write as through the C++ method, but looked up by selector, to show that the bool
// result survives the message call.
TEST_F(FileTest, DataWritesThroughTheRuntimeReportTheOutcome) {
    put("/w/Picture.png", "old");
    const unsigned char bytes[] = {1, 2, 3, 0, 255};
    Strong<NSData> data = NSData::dataWithBytes(bytes, sizeof bytes);
    auto write = [&](const char* path) {
        return objc::send<bool>(data, objc::sel("writeToFile:atomically:"), NSString::string(path).get(), true);
    };
    EXPECT_TRUE(write("/w/Picture.png"));
    EXPECT_EQ(slurp("/w/Picture.png"), std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    EXPECT_FALSE(write("/w/missing/Picture.png"));
    // A null path must come back as false. The cast gives the argument the pointer type NSString*,
    // which a bare nullptr would not have.
    EXPECT_FALSE(objc::send<bool>(data, objc::sel("writeToFile:atomically:"), static_cast<NSString*>(nullptr), true));
    EXPECT_EQ(names("/w"), std::vector<std::string>{"Picture.png"});
}

TEST_F(FileTest, StartUpOperationsThroughTheRuntime) {
    using objc::sel;
    using objc::send;
    Strong<objc::Object> fm = send<Strong<objc::Object>>(NSFileManager::classObject(), sel("defaultManager"));
    ASSERT_EQ(fm.get(), static_cast<objc::Object*>(NSFileManager::defaultManager()));
    auto mkdir = [&](const char* path) {
        return send<bool>(fm, sel("createDirectoryAtPath:withIntermediateDirectories:attributes:error:"),
                          NSString::string(path).get(), true, static_cast<objc::Object*>(nullptr),
                          static_cast<Strong<objc::Object>*>(nullptr));
    };
    EXPECT_TRUE(mkdir("/var/mobile/Library/Preferences/Parlume/"));
    EXPECT_TRUE(mkdir("/var/mobile/Library/Preferences/Parlume/")); // already there
    EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath("/var/mobile/Library/Preferences/Parlume"));
    put("/file", "x");
    EXPECT_FALSE(mkdir("/file/sub"));

    put("/feed.json", R"([{"title": "Hello", "message": "World"}])");
    Strong<objc::Object> url =
        send<Strong<objc::Object>>(NSURL::classObject(), sel("URLWithString:"), NSString::string("file:///feed.json").get());
    ASSERT_TRUE(url);
    Strong<objc::Object> data = send<Strong<objc::Object>>(NSData::classObject(), sel("dataWithContentsOfURL:"), url.get());
    ASSERT_TRUE(data);
    Strong<objc::Object> error = NSString::string("stale");
    auto items = objc::cast<NSArray>(send<Strong<objc::Object>>(
        NSJSONSerialization::classObject(), sel("JSONObjectWithData:options:error:"), data.get(), 1ul, &error));
    ASSERT_TRUE(items);
    EXPECT_FALSE(error);
    auto first = objc::cast<NSDictionary>(items->objectAtIndex(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->stringForKey("message")->str(), "World");
    EXPECT_FALSE(send<Strong<objc::Object>>(NSJSONSerialization::classObject(), sel("JSONObjectWithData:options:error:"),
                                            static_cast<objc::Object*>(nullptr), 0ul,
                                            static_cast<Strong<objc::Object>*>(nullptr)));
    EXPECT_EQ(send<Strong<objc::Object>>(NSBundle::classObject(), sel("mainBundle")).get(),
              static_cast<objc::Object*>(NSBundle::mainBundle()));
}
