// What SpringBoard writes into the device (the bulletin store, desktop programs' bundles,
// running apps' pid files and logs) goes where the device's links lead inside the root:
// a folder or file linked to the host beside the root is never written, listed or removed.
#include "platform/springboard/BulletinStore.h"
#include "platform/springboard/DesktopApps.h"
#include "platform/springboard/RunningApps.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/tests/DeviceFixture.h"

#include <map>

namespace {

namespace fs = std::filesystem;

class DeviceLinksTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        outside_ = root_ + "-outside";
        fs::create_directories(outside_ + "/apps");
        std::ofstream(outside_ + "/file") << "host file";
        std::ofstream(outside_ + "/apps/org.example.keep.pid") << "1\n";
        // A bundle of the kind SpringBoard clears at start, but the host's.
        fs::create_directories(outside_ + "/desktop-Host.app");
        std::ofstream(outside_ + "/desktop-Host.app/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>Host</string><key>"
            << DesktopApps::kMarkerKey << "</key><true/></dict></plist>\n";
        before_ = outside();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(outside_, ec);
        DeviceTest::TearDown();
    }
    // Every entry beside the root with the content of its files.
    std::map<std::string, std::string> outside() const {
        std::map<std::string, std::string> out;
        for (auto& e : fs::recursive_directory_iterator(outside_)) {
            std::string& content = out[e.path().string()];
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), {});
        }
        return out;
    }
    void link(const std::string& target, const std::string& devicePath) const {
        fs::create_directories(fs::path(device::path(devicePath)).parent_path());
        fs::create_symlink(target, device::path(devicePath));
    }
    // The targets a folder of the device is linked to in turn: the host folder by its
    // absolute path (inside the device, the device's own folder of that name) and by
    // a relative link climbing past the root.
    std::vector<std::string> folderLinks() const { return {outside_, "../../../../../../../../../../../.." + outside_}; }
    // Starts each case on a fresh root with the device's own copy of the outside folder.
    void freshRoot(size_t n) {
        device::setRoot(root_ + "/case" + std::to_string(n));
        fs::create_directories(device::path(outside_));
    }

    std::string outside_;                       // the host folder beside the root
    std::map<std::string, std::string> before_; // what it held at the start
};

TEST_F(DeviceLinksTest, TheBulletinStoreStaysInTheDevice) {
    std::vector<std::pair<std::string, std::string>> links; // device path, target
    for (const std::string& t : folderLinks()) links.emplace_back("/var/mobile/Library/BulletinBoard", t);
    links.emplace_back(BulletinStore::kPath, outside_ + "/file");
    for (size_t n = 0; n < links.size(); ++n) {
        freshRoot(n);
        link(links[n].second, links[n].first);
        BulletinStore store;
        store.open(device::path(BulletinStore::kPath));
        store.append({1, 0, sbcontrol::Field{"org.example.mail"}, sbcontrol::Field{"Anna"}, sbcontrol::Field{"Lunch"}});
        store.replace(1, sbcontrol::Field{"Anna"}, sbcontrol::Field{"Dinner"});
        store.removeApp("org.example.other");
        EXPECT_EQ(outside(), before_) << links[n].first << " -> " << links[n].second;
        // The store reads back what it wrote, from inside the device.
        BulletinStore again;
        auto back = again.open(device::path(BulletinStore::kPath));
        ASSERT_EQ(back.size(), 1u) << links[n].first;
        EXPECT_EQ(back[0].message, sbcontrol::Field{"Dinner"});
    }
}

TEST_F(DeviceLinksTest, DesktopProgramsBundlesStayInTheDevice) {
    const std::vector<std::string> targets = folderLinks();
    for (size_t n = 0; n < targets.size(); ++n) {
        freshRoot(n);
        link(targets[n], "/Applications");
        // The device's own copy of the host's bundle is the device's to clear.
        fs::create_directories(device::path(outside_ + "/desktop-Host.app"));
        fs::copy_file(outside_ + "/desktop-Host.app/Info.plist", device::path(outside_ + "/desktop-Host.app/Info.plist"));
        DesktopApps::removeLeftovers();
        EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath("/Applications/desktop-Host.app")) << targets[n];
        DesktopApps apps;
        bool changed = false;
        DesktopApps::Source source;
        source.identifier = "Mail";
        source.appName = "Mail";
        apps.update(source, &changed);
        EXPECT_TRUE(changed);
        const std::vector<std::string> written = NSFileManager::defaultManager()->contentsOfDirectoryAtPath("/Applications");
        ASSERT_EQ(written.size(), 1u) << targets[n];
        EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath("/Applications/" + written[0] + "/Info.plist"));
        apps.remove("Mail");
        EXPECT_TRUE(NSFileManager::defaultManager()->contentsOfDirectoryAtPath("/Applications").empty()) << targets[n];
        EXPECT_EQ(outside(), before_) << targets[n];
    }
}

TEST_F(DeviceLinksTest, RunningAppsFilesStayInTheDevice) {
    const std::vector<std::string> targets = folderLinks();
    for (size_t n = 0; n < targets.size(); ++n) {
        for (const char* folder : {"/var/run", "/var/log"}) {
            freshRoot(n * 2 + (folder[5] == 'l'));
            NSFileManager::defaultManager()->createDirectoryAtPath("/var/run", true);
            NSFileManager::defaultManager()->createDirectoryAtPath("/var/log", true);
            NSFileManager::defaultManager()->removeItemAtPath(folder);
            link(targets[n], folder);
            NSFileManager::defaultManager()->createDirectoryAtPath(std::string(folder) + "/apps", true);
            RunningApps::removeStaleFiles();
            RunningApps running;
            InstalledApp app;
            app.identifier = "org.example.true";
            app.executable = "/bin/true";
            std::string error;
            ASSERT_TRUE(running.launch(app, &error)) << error;
            EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath("/var/run/apps/org.example.true.pid")) << folder;
            EXPECT_TRUE(NSFileManager::defaultManager()->fileExistsAtPath("/var/log/org.example.true.log")) << folder;
            running.terminateAll();
            EXPECT_EQ(outside(), before_) << folder << " -> " << targets[n];
        }
    }
}

} // namespace
