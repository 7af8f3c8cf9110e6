#pragma once
// A fresh device root under a temporary folder for each test.
#include "platform/foundation/Device.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "parlume-foundation-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        // mkdtemp has filled in the X characters in place, so tmpl now holds the real name.
        root_ = tmpl;
        previous_ = device::root();
        device::setRoot(root_);
    }
    void TearDown() override {
        device::setRoot(previous_);
        std::error_code ec;
        // Owner rights return to the root directory alone, not to folders below it.
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }
    // The host path of a device path.
    std::string host(const std::string& devicePath) const { return root_ + devicePath; }
    void put(const std::string& devicePath, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(host(devicePath)).parent_path());
        std::ofstream(host(devicePath), std::ios::binary) << content;
    }
    std::string slurp(const std::string& devicePath) const {
        std::ifstream in(host(devicePath), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> names(const std::string& deviceDir) const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(host(deviceDir))) out.push_back(e.path().filename().string());
        // Directory order is unspecified; sorting allows comparison with a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string root_;     // the temporary device root
    std::string previous_; // the root before the test
};
