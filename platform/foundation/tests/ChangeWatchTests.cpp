// The change watch: every change that could alter what a read of a watched path
// finds shows at the next look, however small (same size, same second); what
// cannot be watched exactly says so; changes elsewhere and plain reads do not count.
#include "DeviceFixture.h"

#include "platform/foundation/ChangeWatch.h"
#include "platform/foundation/NSString.h"

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const kFile = "/var/prefs/folder/Setting.txt";

class ChangeWatchTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        put(kFile, "aaaa");
        put("/var/log/other.txt", "x");
    }
    device::ChangeWatch watch_;
};

TEST_F(ChangeWatchTest, EveryChangeOnTheWayOrOfTheEntryShowsAtTheNextLook) {
    struct Case {
        const char* name;
        const char* path; // watched
        std::function<void()> change;
    };
    const Case cases[] = {
        {"content rewritten in place, same size", kFile, [this] { put(kFile, "bbbb"); }},
        {"replaced by a rename", kFile,
         [this] {
             put("/var/prefs/folder/.new", "cccc");
             fs::rename(host("/var/prefs/folder/.new"), host(kFile));
         }},
        {"removed", kFile, [this] { fs::remove(host(kFile)); }},
        {"made where there was none", "/var/prefs/folder/Missing.txt", [this] { put("/var/prefs/folder/Missing.txt", ""); }},
        {"a missing folder on the way made", "/var/prefs/none/Setting.txt",
         [this] { fs::create_directory(host("/var/prefs/none")); }},
        {"its mode changed", kFile, [this] { fs::permissions(host(kFile), fs::perms::owner_read, fs::perm_options::replace); }},
        {"a folder on the way renamed away", kFile, [this] { fs::rename(host("/var/prefs"), host("/var/prefs-old")); }},
        {"a folder on the way replaced by a link", kFile,
         [this] {
             fs::rename(host("/var/prefs/folder"), host("/var/elsewhere"));
             fs::create_directory_symlink("/var/elsewhere", host("/var/prefs/folder"));
         }},
        {"the root's own entry made", "/var", [this] { fs::rename(host("/var"), host("/var2")); }},
        {"the device root replaced", kFile,
         [this] {
             fs::create_directories(root_ + "-second" + "/var");
             device::setRoot(root_ + "-second");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device::setRoot(root_);
        fs::remove_all(root_ + "-second");
        fs::remove_all(host("/var"));
        fs::remove_all(host("/var2"));
        put(kFile, "aaaa");
        put("/var/log/other.txt", "x");

        ASSERT_TRUE(watch_.watch(c.path));
        const uint64_t before = watch_.generation();
        EXPECT_EQ(watch_.generation(), before);
        c.change();
        const uint64_t after = watch_.generation();
        EXPECT_GT(after, before);
        // One look takes in the whole change: the next finds nothing new.
        EXPECT_EQ(watch_.generation(), after);
    }
    device::setRoot(root_);
    fs::remove_all(root_ + "-second");
}

TEST_F(ChangeWatchTest, ReadsAndChangesOutsideTheWatchedPathsDoNotCount) {
    ASSERT_TRUE(watch_.watch(kFile));
    const uint64_t before = watch_.generation();
    EXPECT_EQ(NSString::asciiContentsOfFile(kFile), "aaaa");
    put("/var/log/other.txt", "yy"); // a file in a folder beside the way
    put("/var/log/new.txt", "z");    // an entry made there
    EXPECT_EQ(watch_.generation(), before);
}

TEST_F(ChangeWatchTest, PathsThatCannotBeWatchedExactlySaySo) {
    put("/var/real/Setting.txt", "x");
    fs::create_symlink("/var/real/Setting.txt", host("/var/prefs/folder/Linked.txt"));
    fs::create_directory_symlink("/var/real", host("/var/linked"));
    EXPECT_FALSE(watch_.watch("/var/prefs/folder/Linked.txt")); // a link at the end
    EXPECT_FALSE(watch_.watch("/var/linked/Setting.txt"));      // a link on the way
    EXPECT_FALSE(watch_.watch("var/prefs/folder/Setting.txt")); // not a device path
    EXPECT_FALSE(watch_.watch(""));
    EXPECT_TRUE(watch_.watch("/"));
    EXPECT_TRUE(watch_.watch(kFile));
    EXPECT_TRUE(watch_.watch("/var/prefs/folder/Setting.txt/under")); // leads nowhere until the file goes
}

TEST_F(ChangeWatchTest, AForkedChildStartsAfreshAndLeavesTheParentsChangesToIt) {
    ASSERT_TRUE(watch_.watch(kFile));
    const uint64_t before = watch_.generation();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child's first look drops what it inherited; the change it makes then
        // stays queued for the parent.
        const bool fresh = watch_.generation() > before;
        std::FILE* f = std::fopen(host(kFile).c_str(), "w");
        if (f) std::fputs("cccc", f), std::fclose(f);
        ::_exit(fresh && f ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(watch_.generation(), before);
}

} // namespace
