#pragma once
// A test fixture for tests that boot a device in a temporary root and drive it through
// devicectl: runs of devicectl, its status, the `ui --json` tree and taps on its views,
// screenshots and their pixels, files on the device.
#include "ProgramRun.h"

#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

// One pixel of a screenshot, 0…255 per channel.
struct Pixel {
    int r, g, b;
};

class BootedDeviceTest : public ::testing::Test {
protected:
    using json = nlohmann::json;

    // Makes this test's device root from a mkdtemp pattern ("/tmp/name-XXXXXX").
    void makeRoot(const std::string& pattern) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(mkdtemp(name.data()), nullptr) << pattern;
        root_ = name.data();
    }
    // Shuts the device down and removes its root; nothing when there is none.
    void removeDevice() {
        if (root_.empty()) return;
        ctl({"shutdown"});
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // devicectl --root <this device> args, with its output and errors kept apart.
    CtlResult devicectl(const std::vector<std::string>& args) { return spawn(args, true); }
    // devicectl on this device: its exit status; its output in *out. Its errors go to
    // the test's standard error.
    int ctl(const std::vector<std::string>& args, std::string* out = nullptr) {
        CtlResult r = spawn(args, false);
        if (out) *out = r.out;
        return r.code;
    }
    // A devicectl run that must succeed.
    void ok(const std::vector<std::string>& args) {
        CtlResult r = devicectl(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    }
    // Until every animation and pending event on the device is done.
    void settle() { ok({"wait-idle"}); }

    // `devicectl status`, all of it.
    std::string status() {
        std::string out;
        ctl({"status"}, &out);
        return out;
    }
    // One `key=value` line of the status: the value, empty when absent.
    std::string status(const std::string& key) {
        std::istringstream in(status());
        for (std::string l; std::getline(in, l);)
            if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
        return {};
    }
    // A file of the device by its device path, empty when absent.
    std::string file(const std::string& devicePath) { return slurp(root_ + devicePath); }

    // The front app's views (`devicectl ui --json`), asked again while a busy app has not
    // answered in time (the tree is SpringBoard's own then).
    json ui() {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);;) {
            CtlResult r = devicectl({"ui", "--json"});
            EXPECT_EQ(r.code, 0) << r.err;
            json tree = json::parse(r.out, nullptr, false);
            bool unanswered = tree.is_object() && tree.contains("unanswered") && tree["unanswered"].is_string();
            if (!unanswered || std::chrono::steady_clock::now() > end) return tree;
        }
    }
    // The first node, depth first, for which test holds; null when none. Pointers into the
    // tree itself, never into a copy of a part of it.
    static const json* find(const json& node, const std::function<bool(const json&)>& test) {
        if (node.is_object() && test(node)) return &node;
        if (node.is_object() && !node.contains("subviews")) return nullptr;
        if (!node.is_object() && !node.is_array()) return nullptr;
        const json& children = node.is_array() ? node : node["subviews"];
        for (const json& child : children)
            if (const json* hit = find(child, test)) return hit;
        return nullptr;
    }
    static std::function<bool(const json&)> ofClass(const std::string& cls) {
        return [cls](const json& n) { return n.value("class", "") == cls; };
    }
    // A finger on the middle of a frame ([x, y, width, height]); then, unless told not
    // to, until all is still.
    void tapFrame(const json& f, bool settle = true) {
        double x = f[0].get<double>() + f[2].get<double>() / 2, y = f[1].get<double>() + f[3].get<double>() / 2;
        ok({"tap", std::to_string(x), std::to_string(y)});
        if (settle) ok({"wait-idle"});
    }
    void tapNode(const json* node, bool settle = true) {
        ASSERT_TRUE(node);
        tapFrame((*node)["frame"], settle);
    }

    // Posts the Mail notification and waits until its banner is fully in.
    void postMail(const char* title = "Anna", const char* message = "Lunch?") {
        ASSERT_EQ(ctl({"post", "--app", "com.example.mail", "--title", title, "--message", message}), 0);
        ASSERT_EQ(ctl({"wait-idle"}), 0);
    }

    // A screenshot of the device (640 x 1136), kept in the root under name.
    objc::Strong<UIImage> screenshot(const std::string& name) {
        std::string file = root_ + "/" + name + ".png";
        EXPECT_EQ(ctl({"screenshot", file}), 0);
        std::string bytes = slurp(file);
        objc::Strong<UIImage> img = UIImage::imageWithBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        EXPECT_TRUE(img) << file;
        return img;
    }
    static Pixel at(UIImage* img, int x, int y) {
        const uint8_t* p = img->data() + static_cast<size_t>(y) * img->bytesPerRow() + static_cast<size_t>(x) * 4;
        return {p[0], p[1], p[2]};
    }
    // Pixels of a rectangle for which keep() holds.
    template <class F>
    static int count(UIImage* img, int x0, int y0, int x1, int y1, F keep) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += keep(at(img, x, y)) ? 1 : 0;
        return n;
    }
    static Pixel mean(UIImage* img, int x0, int y0, int x1, int y1) {
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                Pixel p = at(img, x, y);
                r += p.r;
                g += p.g;
                b += p.b;
            }
        return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
    }

    // Polls until cond holds or seconds pass.
    template <class F>
    static bool waitFor(F cond, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    static std::string slurp(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root_; // this test's device; empty until makeRoot()

private:
    CtlResult spawn(std::vector<std::string> args, bool keepErrors) {
        RunOptions options;
        options.keepErrors = keepErrors;
        return runDevicectl(root_, std::move(args), options);
    }
};

} // namespace testsupport
