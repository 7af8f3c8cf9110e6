// Links inside a device root never lead out of it: every file call resolves them
// inside the root, as the device's own file system would, with the kernel's
// resolution and with the walk that stands in for it alike.
#include "DeviceFixture.h"

#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Process.h"
#include "platform/foundation/URLLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using objc::Strong;

const char* const kPrefs = "/var/mobile/Library/Preferences/Parlume";

// A device root with a folder beside it that the device must never reach, run once
// with the kernel's resolution and once with the walk.
class Confinement : public DeviceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        device::forceWalkForTesting(GetParam());
        outside_ = root_ + "-outside";
        fs::create_directories(outside_ + "/folder");
        std::ofstream(outside_ + "/secret") << "host secret";
        std::ofstream(outside_ + "/folder/file") << "host file";
    }
    void TearDown() override {
        device::forceWalkForTesting(false);
        std::error_code ec;
        fs::remove_all(outside_, ec);
        DeviceTest::TearDown();
    }
    void link(const std::string& target, const std::string& devicePath) const {
        fs::create_directories(fs::path(host(devicePath)).parent_path());
        fs::create_symlink(target, host(devicePath));
    }
    std::vector<std::string> outsideNames() const {
        std::vector<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(outside_)) out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string outside_; // the host folder beside the root
};

TEST_P(Confinement, ReadsFollowLinksOnlyInsideTheRoot) {
    // The device has its own copy of the outside path, and of /etc/passwd: an
    // absolute link means that, as it would on the device.
    put(outside_ + "/secret", "device's secret");
    put("/etc/passwd", "device's passwd");
    put("/var/real/file", "inside");
    struct Case {
        const char* what;
        std::string target;
        const char* at;
        std::optional<std::string> read;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"absolute link to a host file", outside_ + "/secret", "/links/abs", "device's secret"},
             {"link to /etc/passwd", "/etc/passwd", "/links/passwd", "device's passwd"},
             {"relative link climbing past the root", "../../../../../../../../etc/passwd", "/links/climb", "device's passwd"},
             {"absolute link to a host folder", outside_ + "/folder", "/links/dir", std::nullopt},
             {"link inside the device", "/var/real/file", "/links/inside", "inside"},
             {"relative link inside the device", "../var/real/file", "/links/relative", "inside"},
             {"dangling link", "/nowhere", "/links/dangling", std::nullopt},
         }) {
        link(c.target, c.at);
        std::optional<std::string> text = NSString::asciiContentsOfFile(c.at);
        EXPECT_EQ(text, c.read) << c.what;
        Strong<NSData> data = NSData::dataWithContentsOfFile(c.at);
        EXPECT_EQ(data ? std::optional<std::string>(std::string(data->bytes().begin(), data->bytes().end())) : std::nullopt,
                  c.read)
            << c.what;
    }
    // A folder on the way that links out: the walk goes on inside the root.
    link("/", "/hostroot");
    link(outside_, "/beside");
    EXPECT_EQ(NSString::asciiContentsOfFile("/hostroot/etc/passwd"), "device's passwd");
    EXPECT_EQ(NSString::asciiContentsOfFile("/beside/secret"), "device's secret");
    EXPECT_EQ(NSString::asciiContentsOfFile("/beside/folder/file"), std::nullopt);
    EXPECT_EQ(NSString::asciiContentsOfFile("/hostroot" + outside_ + "/folder/file"), std::nullopt);
    // A loop ends in a failure, not a hang.
    link("/loop/b", "/loop/a");
    link("/loop/a", "/loop/b");
    EXPECT_EQ(NSString::asciiContentsOfFile("/loop/a"), std::nullopt);
    EXPECT_EQ(errno, ELOOP);
}

TEST_P(Confinement, WritesRemovesAndFoldersStayInsideTheRoot) {
    // The preference folder links to a host folder: nothing the device does lands there.
    fs::create_directories(fs::path(host(kPrefs)).parent_path());
    fs::create_symlink(outside_ + "/folder", host(kPrefs));
    const std::string file = std::string(kPrefs) + "/BannerColour.txt";
    const std::vector<std::string> before = outsideNames();
    NSFileManager* fm = NSFileManager::defaultManager();
    EXPECT_FALSE(NSString::string("ff0000")->writeToFile(file, true));
    EXPECT_FALSE(NSData::dataWithBytes("x", 1)->writeToFile(file, true));
    EXPECT_FALSE(fm->createFileAtPath(file, nullptr));
    EXPECT_FALSE(fm->removeItemAtPath(std::string(kPrefs) + "/file"));
    EXPECT_FALSE(fm->fileExistsAtPath(std::string(kPrefs) + "/file"));
    EXPECT_TRUE(fm->contentsOfDirectoryAtPath(kPrefs).empty());
    EXPECT_EQ(outsideNames(), before);
    // As mkdir -p, a link that leads nowhere is not made into a folder.
    EXPECT_FALSE(fm->createDirectoryAtPath(kPrefs, true));

    // Where the link leads inside the device (root + outside_), the files go there.
    fs::create_directories(host(outside_ + "/folder"));
    EXPECT_TRUE(fm->createDirectoryAtPath(kPrefs, true));
    EXPECT_TRUE(NSString::string("ff0000")->writeToFile(file, true));
    EXPECT_EQ(slurp(outside_ + "/folder/BannerColour.txt"), "ff0000");
    EXPECT_EQ(NSString::asciiContentsOfFile(file), "ff0000");
    EXPECT_TRUE(fm->removeItemAtPath(file));
    EXPECT_EQ(outsideNames(), before);

    // The link itself is an entry of the device, and removing it removes only it.
    EXPECT_TRUE(fm->fileExistsAtPath(kPrefs));
    EXPECT_TRUE(fm->removeItemAtPath(kPrefs));
    EXPECT_FALSE(fs::exists(fs::symlink_status(host(kPrefs))));
    EXPECT_EQ(outsideNames(), before);
}

TEST_P(Confinement, HostPathsAndProgramsResolveInsideTheRoot) {
    put("/opt/real.app/Info.plist", "<plist/>");
    link("/opt/real.app", "/Applications/inside.app");
    link(outside_, "/Applications/outside.app");
    std::optional<std::string> inside = device::resolvedPath("/Applications/inside.app");
    ASSERT_TRUE(inside);
    EXPECT_EQ(*inside, root_ + "/opt/real.app");
    EXPECT_EQ(device::devicePathOf(*inside), "/opt/real.app");
    EXPECT_EQ(device::resolvedPath("/Applications/outside.app"), std::nullopt) << "leads to root + outside_, which is missing";
    EXPECT_EQ(device::resolvedPath("/"), root_);
    EXPECT_EQ(device::devicePathOf(outside_), std::nullopt);

    // A bundle's file by its host path: inside the root it is read as the device path.
    put("/Applications/Own.app/Info.plist", "own");
    link(outside_ + "/secret", "/Applications/Own.app/Linked.plist");
    auto text = [](std::optional<std::vector<unsigned char>> b) {
        return b ? std::optional<std::string>(std::string(b->begin(), b->end())) : std::nullopt;
    };
    EXPECT_EQ(text(device::readHostFile(root_ + "/Applications/Own.app/Info.plist", 100)), "own");
    EXPECT_EQ(text(device::readHostFile(root_ + "/Applications/Own.app/Linked.plist", 100)), std::nullopt);
    EXPECT_EQ(text(device::readHostFile(outside_ + "/secret", 100)), "host secret")
        << "a host path outside the device is the host's";

    // A program linked out of the device does not run.
    link("/bin/true", "/usr/bin/hosttrue");
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn_device(&pid, "/usr/bin/hosttrue", {"true"}), ENOENT);
}

// Code that keeps host paths of the device opens and makes them as the device does.
TEST_P(Confinement, HostPathsOfTheDeviceAreOpenedAndMadeInsideTheRoot) {
    link(outside_ + "/folder", "/var/log");
    link("../../../../../../../../../.." + outside_, "/var/climb");
    for (const char* folder : {"/var/log/speech", "/var/climb/new/deeper"}) {
        EXPECT_FALSE(device::makeHostFolders(host(folder))) << folder << ": its link leads where the device has nothing";
    }
    // With the device's own folders where the links lead, they are made and written there.
    fs::create_directories(host(outside_ + "/folder"));
    for (const char* folder : {"/var/log/speech", "/var/climb/new/deeper"}) {
        ASSERT_TRUE(device::makeHostFolders(host(folder))) << folder;
        int fd = device::openHostPath(host(std::string(folder) + "/file"), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << folder;
        EXPECT_EQ(::write(fd, "x", 1), 1);
        ::close(fd);
    }
    EXPECT_TRUE(fs::is_regular_file(host(outside_ + "/folder/speech/file")));
    EXPECT_TRUE(fs::is_regular_file(host(outside_ + "/new/deeper/file")));
    EXPECT_EQ(outsideNames(), (std::vector<std::string>{outside_ + "/folder", outside_ + "/folder/file", outside_ + "/secret"}));
    // A host path outside the device is the host's.
    int fd = device::openHostPath(outside_ + "/secret", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
}

TEST_P(Confinement, FileURLsAreReadInsideTheRoot) {
    put("/etc/passwd", "<p>device's</p>");
    link("/etc/passwd", "/faq/index.html");
    link(outside_ + "/secret", "/faq/secret.html");
    urlloader::Response shown = urlloader::fetch("file:///faq/index.html", urlloader::defaultLimits());
    EXPECT_EQ(std::string(shown.body.begin(), shown.body.end()), "<p>device's</p>");
    urlloader::Response refused = urlloader::fetch("file:///faq/secret.html", urlloader::defaultLimits());
    EXPECT_TRUE(refused.body.empty());
    EXPECT_NE(refused.errorCode, 0);
}

INSTANTIATE_TEST_SUITE_P(KernelAndWalk, Confinement, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Walk" : "Kernel"; });

} // namespace
