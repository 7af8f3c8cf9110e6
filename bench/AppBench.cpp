// Apps on the device, measured on a device in a temporary root with the test app
// installed: icon tap to the app's first frame on screen, app frame committed to that
// frame on screen while banners slide over the app, devicectl ui --json of a screen of
// 300 and of 10,000 views, ui while the app answers nothing, and posts while an app floods
// SpringBoard with frames.
#include "bench/BenchDevice.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kApp = "com.example.testapp";

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }
void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Device : benchdevice::TemporaryDevice {
    // A device with the test app installed beside the ones every device gets, with
    // `views` more labels on its screen.
    explicit Device(int views = 0) {
        std::string dir = root + "/Applications/TestApp.app";
        fs::create_directories(dir);
        std::ofstream(dir + "/Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                           << "<key>CFBundleIdentifier</key><string>" << kApp << "</string>"
                                           << "<key>CFBundleName</key><string>TestApp</string>"
                                           << "<key>CFBundleExecutable</key><string>TestApp</string></dict></plist>\n";
        fs::copy_file(std::string(PARLUME_BUILD_DIR) + "/bin/parlume_testapp", dir + "/TestApp");
        if (views > 0) std::ofstream(dir + "/views") << views << "\n";
        run({"boot", "--no-extension"});
    }
    // "tap X Y 1" on the centre of the test app's icon: the image just above its name on
    // the home screen (as `devicectl ui` lists them); empty when it is not there.
    std::string iconTap() const {
        std::string tree;
        run({"ui"}, &tree);
        std::istringstream lines(tree);
        std::string line, icon;
        while (std::getline(lines, line)) {
            if (line.find("UIImageView (") != std::string::npos) icon = line;
            if (line.find("UILabel (") == std::string::npos || line.find("\"TestApp\"") == std::string::npos) continue;
            double x, y, w, h;
            if (icon.empty() || std::sscanf(icon.c_str() + icon.find('('), "(%lf, %lf, %lf, %lf)", &x, &y, &w, &h) != 4)
                return {};
            return "tap " + std::to_string(static_cast<int>(x + w / 2)) + " " + std::to_string(static_cast<int>(y + h / 2)) +
                   " 1";
        }
        return {};
    }
    pid_t appPid() const {
        std::ifstream in(root + "/var/run/apps/" + kApp + ".pid");
        long pid = 0;
        in >> pid;
        return static_cast<pid_t>(pid);
    }
};

// A tap on the icon to the end of the first frame on the device's screen that shows the
// app's own pixels (SpringBoard measures it from the tap's arrival). The app is ended
// between runs, so each one is a cold start of its process.
void BM_IconTapToFirstFrame(benchmark::State& state) {
    Device d;
    const std::string tap = d.iconTap();
    if (tap.empty()) {
        state.SkipWithError("the test app's icon is not on the home screen");
        return;
    }
    double outside = 0;
    int n = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        d.request(tap);
        while (d.statusValue("appLaunchMs") < 0) sleepMs(1);
        double inside = d.statusValue("appLaunchMs");
        outside += seconds(t);
        state.SetIterationTime(inside / 1000);
        ++n;
        state.PauseTiming();
        // A missing pid file reads as 0, and kill(0) would signal this whole process group.
        pid_t pid = d.appPid();
        if (pid <= 0) {
            state.ResumeTiming();
            state.SkipWithError("the app's pid file is missing");
            break;
        }
        kill(pid, SIGKILL);
        while (d.statusValue("apps") != 0) sleepMs(2);
        while (d.statusValue("idle") != 1) sleepMs(2);
        state.ResumeTiming();
    }
    state.counters["polled_ms"] = outside * 1000 / n;
}
BENCHMARK(BM_IconTapToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The app animates without end (60 frames a second) while banners slide in and are
// dismissed, sliding out, over it: the delay from the app's commit of a frame to the end
// of the device frame that shows it, over the last 512 frames.
void BM_AppFrameToScreenWithBanner(benchmark::State& state) {
    Device d;
    d.run({"launch", kApp});
    d.run({"wait-idle"});
    d.run({"tap", "--text", "Animate"});
    for (auto _ : state) {
        auto t = Clock::now();
        // 512 frames at 60 a second, with a banner moving all the while.
        while (seconds(t) < 9) {
            d.request(
                sbcontrol::formatLine("post", {std::string("com.example.mail"), std::string("Anna"), std::string("Lunch?")}));
            sleepMs(400);
            d.request("dismiss");
            sleepMs(350);
        }
        state.SetIterationTime(seconds(t));
    }
    state.counters["median_ms"] = d.statusValue("appLatencyMedianMs");
    state.counters["p99_ms"] = d.statusValue("appLatencyP99Ms");
}
BENCHMARK(BM_AppFrameToScreenWithBanner)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// devicectl ui --json of the app's screen with 300 or 10,000 more labels (the whole
// command, as a script runs it), and the request alone on the control socket. The goal
// for 10,000 views: well under a second.
void BM_UiJson(benchmark::State& state) {
    Device d(static_cast<int>(state.range(0)));
    d.run({"launch", kApp});
    d.run({"wait-idle"});
    auto reply = sbcontrol::parseReply(d.request("ui"));
    std::string tree = reply && !reply->fields.empty() && reply->fields[0] ? *reply->fields[0] : std::string();
    double requestSum = 0;
    int n = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        if (d.run({"ui", "--json"}) != 0) {
            state.SkipWithError("ui failed");
            break;
        }
        state.SetIterationTime(seconds(t));
        auto r = Clock::now();
        d.request("ui");
        requestSum += seconds(r);
        ++n;
    }
    size_t views = 0;
    for (size_t p = tree.find("\"class\""); p != std::string::npos; p = tree.find("\"class\"", p + 1)) ++views;
    state.counters["views"] = static_cast<double>(views);
    state.counters["request_ms"] = requestSum * 1000 / std::max(n, 1);
    state.counters["reply_kB"] = tree.size() / 1024.0;
    state.counters["goal_ms"] = 1000;
}
BENCHMARK(BM_UiJson)->Arg(300)->Arg(10000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// ui, status and post while the app in front sleeps and answers nothing: ui comes back
// with SpringBoard's own tree (goal: within 1 s), status and post at once.
void BM_UiStatusPostWithASleepingApp(benchmark::State& state) {
    Device d;
    d.run({"launch", kApp});
    d.run({"wait-idle"});
    d.run({"tap", "--text", "Sleep"});
    double statusSum = 0, postSum = 0, worstUi = 0;
    int n = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        std::string out;
        d.run({"ui", "--json"}, &out);
        if (out.find("\"unanswered\": \"com.example.testapp\"") == std::string::npos) {
            state.SkipWithError("ui did not say");
            break;
        }
        double ui = seconds(t);
        worstUi = std::max(worstUi, ui);
        state.SetIterationTime(ui);
        auto s0 = Clock::now();
        d.request("status");
        statusSum += seconds(s0);
        auto p0 = Clock::now();
        d.request(sbcontrol::formatLine("post", {std::string("com.example.mail"), std::string("Anna"), std::string("Lunch?")}));
        postSum += seconds(p0);
        ++n;
    }
    state.counters["worst_ui_ms"] = worstUi * 1000;
    state.counters["status_ms"] = statusSum * 1000 / std::max(n, 1);
    state.counters["post_ms"] = postSum * 1000 / std::max(n, 1);
    state.counters["goal_ui_ms"] = 1000;
}
BENCHMARK(BM_UiStatusPostWithASleepingApp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A post's round trip on the control socket while the app in front sends frames without
// end and reads nothing, beside the same with the app still: the flood slows only the app.
void BM_PostWhileAnAppFloods(benchmark::State& state) {
    Device d;
    d.run({"launch", kApp});
    d.run({"wait-idle"});
    const std::string post =
        sbcontrol::formatLine("post", {std::string("com.example.mail"), std::string("Anna"), std::string("Lunch?")});
    auto timePosts = [&](int count) {
        double sum = 0;
        for (int i = 0; i < count; ++i) {
            auto t = Clock::now();
            d.request(post);
            sum += seconds(t);
            d.request("dismiss");
        }
        return sum / count;
    };
    double still = timePosts(20);
    double springBoard = d.statusValue("pid");
    d.run({"tap", "--text", "Flood"});
    double flooded = 0;
    for (auto _ : state) {
        flooded = timePosts(20);
        state.SetIterationTime(flooded);
    }
    state.counters["still_post_ms"] = still * 1000;
    state.counters["flooded_post_ms"] = flooded * 1000;
    state.counters["ratio"] = still > 0 ? flooded / still : 0;
    state.counters["same_springboard"] = d.statusValue("pid") == springBoard ? 1 : 0;
}
BENCHMARK(BM_PostWhileAnAppFloods)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
