// The installed apps are the bundles /Applications leads to inside the device: a
// bundle linked elsewhere in the device is found there, one linked out of it is not.
#include "platform/springboard/InstalledApps.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/tests/DeviceFixture.h"
#include "platform/graphics/UIImage.h"

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class InstalledAppsTest : public DeviceTest {
protected:
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_ + "-outside", ec);
        DeviceTest::TearDown();
    }
    // A bundle with a program at a host folder.
    static void bundle(const std::string& folder, const std::string& identifier) {
        fs::create_directories(folder);
        std::ofstream(folder + "/Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                                 "<key>CFBundleIdentifier</key><string>"
                                              << identifier
                                              << "</string>"
                                                 "<key>CFBundleExecutable</key><string>run</string></dict></plist>\n";
        std::ofstream(folder + "/run") << "#!/bin/sh\n";
        ::chmod((folder + "/run").c_str(), 0755);
    }
};

TEST_F(InstalledAppsTest, BundlesAreFoundWhereTheirLinksLeadInsideTheDevice) {
    const std::string outside = root_ + "-outside";
    bundle(host("/Applications/Real.app"), "org.example.real");
    bundle(host("/opt/Inside.app"), "org.example.linked");
    fs::create_symlink("/opt/Inside.app", host("/Applications/Linked.app"));
    bundle(outside + "/Out.app", "org.example.out");
    fs::create_symlink(outside + "/Out.app", host("/Applications/Out.app"));
    // A bundle of its own whose Info.plist links out of the device has no identifier.
    bundle(outside + "/Plist.app", "org.example.plist");
    fs::create_directories(host("/Applications/Plist.app"));
    fs::create_symlink(outside + "/Plist.app/Info.plist", host("/Applications/Plist.app/Info.plist"));

    InstalledApps apps;
    apps.reload();
    std::vector<std::string> ids;
    for (const InstalledApp& a : apps.apps()) ids.push_back(a.identifier);
    EXPECT_EQ(ids, (std::vector<std::string>{"org.example.linked", "org.example.real"}));
    const InstalledApp* linked = apps.find("org.example.linked");
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->bundlePath, root_ + "/opt/Inside.app");
    EXPECT_EQ(linked->executable, root_ + "/opt/Inside.app/run");
    EXPECT_EQ(apps.find("org.example.real")->executable, root_ + "/Applications/Real.app/run");

    objc::Strong<NSBundle> found = NSBundle::bundleWithIdentifier("org.example.linked");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bundlePath(), root_ + "/opt/Inside.app");
    EXPECT_FALSE(NSBundle::bundleWithIdentifier("org.example.out"));
    EXPECT_FALSE(NSBundle::bundleWithIdentifier("org.example.plist"));
}

} // namespace
