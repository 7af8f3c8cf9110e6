#pragma once
// A fresh device root with the preference folder for each test, and a store
// whose presence answers can be set without files.
#include "platform/foundation/Device.h"
#include "store/PreferenceStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace pagestest {

namespace fs = std::filesystem;

class PagesTest : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "parlume-pages-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        device::setRoot(root_.string());
        store_.createDirectory();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path host(std::string_view devicePath) const { return device::path(devicePath); }
    void put(std::string_view devicePath, std::string_view bytes) { std::ofstream(host(devicePath), std::ios::binary) << bytes; }
    bool present(std::string_view devicePath) const { return fs::exists(host(devicePath)); }
    std::string contents(std::string_view devicePath) const {
        std::ifstream in(host(devicePath), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every write fails from here on, also for root: the folder is gone.
    void removeFolder() {
        std::error_code ec;
        fs::remove_all(host(store::kDirectory), ec);
    }

    fs::path root_;
    store::PreferenceStore store_;
};

// Presence from a set of paths; nothing else is faked.
class PresenceStore : public store::PreferenceStore {
public:
    explicit PresenceStore(std::set<std::string> present = {}) : present_(std::move(present)) {}
    bool isPresent(std::string_view path) const override { return present_.count(std::string(path)) > 0; }
    std::set<std::string> present_;
};

} // namespace pagestest
