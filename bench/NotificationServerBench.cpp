// The desktop's notification server: from starting notify-send to the first frame that
// shows its banner, on a device serving a private session bus. Each sample is the time
// notify-send takes from its start to its exit (it runs, connects, calls Notify, gets the
// reply, which SpringBoard sends just before it posts the bulletin, and exits) plus
// SpringBoard's own measure from the post to the end of the first frame with the banner;
// notify-send's way out overlaps the post, so the sum is an upper bound.
// Also: a direct Notify call's round trip, and a flood of 1,000 calls.
#include "bench/BenchDevice.h"
#include "tests/support/SessionBus.h"

#include <benchmark/benchmark.h>

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The environment handed to spawned programs. ServedDevice puts the private bus's address into it
// with setenv, which is how notify-send finds that bus without being told.
extern char** environ;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Runs a program from PATH to its end and returns its exit code, or -1 if it could not be started
// or was ended by a signal. args is taken by value because argv holds pointers into its strings,
// which have to stay put until the spawn is done.
int spawnWait(std::vector<std::string> args, bool quiet = true) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Only standard output is dropped; what the program writes to standard error still shows.
    if (quiet) posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0].c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private session bus and a device serving notifications on it.
struct ServedDevice {
    std::string dir, root;
    std::unique_ptr<testsupport::SessionBus> bus; // the private session bus
    bool ok = false;
    ServedDevice() {
        char tmpl[] = "/tmp/parlume-nsbench-XXXXXX";
        dir = mkdtemp(tmpl);
        root = dir + "/device";
        bus = std::make_unique<testsupport::SessionBus>(dir, true);
        if (bus->address().empty()) return;
        setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
        ok = devicectl({"boot", "--no-extension", "--notification-server"}) == 0;
    }
    ~ServedDevice() {
        devicectl({"shutdown"});
        bus.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    int devicectl(std::vector<std::string> args) const { return benchdevice::devicectl(root, std::move(args)); }
    std::string request(const std::string& line) const { return benchdevice::request(root, line); }
    double statusValue(const std::string& key) const { return benchdevice::statusValue(root, key); }
    void settle() const {
        request("dismiss");
        while (statusValue("idle") != 1 || statusValue("banner") != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

// Sorts a copy, so the caller's samples keep their order; BM_NotifyRoundTrip relies on that for
// its first_ms. With an even count it takes the upper of the two middle values: for 30 samples,
// v[15], the 16th smallest.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_NotifySendToBannerFirstFrame(benchmark::State& state) {
    ServedDevice d;
    if (!d.ok) {
        state.SkipWithError("no dbus-daemon, or the device did not serve");
        return;
    }
    std::vector<double> total, send, frame;
    for (auto _ : state) {
        auto t = Clock::now();
        if (spawnWait({"notify-send", "-a", "Desktop Mail", "Anna", "Lunch at noon?"}) != 0) {
            state.SkipWithError("notify-send failed");
            break;
        }
        double sent = seconds(t);
        while (d.statusValue("bannerLatencyMs") < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        double latency = d.statusValue("bannerLatencyMs") / 1000;
        state.SetIterationTime(sent + latency);
        total.push_back((sent + latency) * 1000);
        send.push_back(sent * 1000);
        frame.push_back(latency * 1000);
        state.PauseTiming();
        d.settle();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = median(total);
    state.counters["notify_send_ms"] = median(send);
    state.counters["post_to_frame_ms"] = median(frame);
}
BENCHMARK(BM_NotifySendToBannerFirstFrame)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// Opens the bus named in DBUS_SESSION_BUS_ADDRESS, so a ServedDevice must be up first. Gives null
// on failure; otherwise the caller closes and releases the connection.
sd_bus* connect() {
    sd_bus* bus = nullptr;
    return sd_bus_open_user(&bus) >= 0 ? bus : nullptr;
}

int appendNotify(sd_bus* bus, sd_bus_message** m, const char* summary) {
    int r = sd_bus_message_new_method_call(bus, m, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                           "org.freedesktop.Notifications", "Notify");
    // The two zeros after the body are the element counts of the empty actions and hints arrays,
    // which take no further arguments. The 0u asks for a new notification instead of replacing
    // one, and -1 leaves the expiry to the server.
    if (r >= 0) r = sd_bus_message_append(*m, "susssasa{sv}i", "Bench", 0u, "", summary, "body", 0, 0, -1);
    return r;
}

// One Notify call's round trip: what a program waits for (it should answer within 10 ms).
void BM_NotifyRoundTrip(benchmark::State& state) {
    ServedDevice d;
    sd_bus* bus = d.ok ? connect() : nullptr;
    if (!bus) {
        state.SkipWithError("no bus");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        sd_bus_message* m = nullptr;
        appendNotify(bus, &m, "Ping");
        auto t = Clock::now();
        sd_bus_message* reply = nullptr;
        if (sd_bus_call(bus, m, 5000000, nullptr, &reply) < 0) {
            state.SkipWithError("Notify failed");
            break;
        }
        samples.push_back(seconds(t) * 1000);
        sd_bus_message_unref(reply);
        sd_bus_message_unref(m);
    }
    state.counters["median_ms"] = median(samples);
    state.counters["first_ms"] = samples.empty() ? 0 : samples.front();
    std::sort(samples.begin(), samples.end());
    state.counters["p99_ms"] = samples.empty() ? 0 : samples[samples.size() * 99 / 100];
    state.counters["max_ms"] = samples.empty() ? 0 : samples.back();
    sd_bus_flush_close_unref(bus);
}
BENCHMARK(BM_NotifyRoundTrip)->Iterations(200)->Unit(benchmark::kMillisecond);

// 1,000 Notify calls sent at once from one client: all answered with distinct ids and
// all listed; the control socket's slowest answer meanwhile.
void BM_FloodOfThousand(benchmark::State& state) {
    for (auto _ : state) {
        ServedDevice d;
        sd_bus* bus = d.ok ? connect() : nullptr;
        if (!bus) {
            state.SkipWithError("no bus");
            return;
        }
        std::vector<uint32_t> ids;
        auto t = Clock::now();
        std::vector<sd_bus_slot*> slots;
        for (int i = 0; i < 1000; ++i) {
            sd_bus_message* m = nullptr;
            appendNotify(bus, &m, "Flood");
            sd_bus_slot* slot = nullptr;
            sd_bus_call_async(
                bus, &slot, m,
                [](sd_bus_message* reply, void* u, sd_bus_error*) {
                    uint32_t id = 0;
                    if (!sd_bus_message_is_method_error(reply, nullptr)) sd_bus_message_read(reply, "u", &id);
                    static_cast<std::vector<uint32_t>*>(u)->push_back(id);
                    return 0;
                },
                &ids, 10000000);
            slots.push_back(slot);
            sd_bus_message_unref(m);
        }
        double slowestStatus = 0;
        std::thread prober([&] {
            while (seconds(t) < 1.5) {
                auto s = Clock::now();
                d.request("ping");
                slowestStatus = std::max(slowestStatus, seconds(s));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        while (ids.size() < 1000 && seconds(t) < 20) {
            if (sd_bus_process(bus, nullptr) > 0) continue;
            sd_bus_wait(bus, 10000);
        }
        double took = seconds(t);
        prober.join();
        std::sort(ids.begin(), ids.end());
        size_t distinct = std::unique(ids.begin(), ids.end()) - ids.begin();
        state.counters["answered"] = static_cast<double>(ids.size());
        state.counters["distinct_ids"] = static_cast<double>(distinct - (ids.size() && ids[0] == 0 ? 1 : 0));
        state.counters["listed"] = d.statusValue("bulletins");
        state.counters["all_answered_ms"] = took * 1000;
        state.counters["slowest_ping_ms"] = slowestStatus * 1000;
        for (sd_bus_slot* s : slots) sd_bus_slot_unref(s);
        sd_bus_flush_close_unref(bus);
    }
}
BENCHMARK(BM_FloodOfThousand)->Iterations(1)->Unit(benchmark::kMillisecond);

// Five notifications whose image-data icons are 4095 x 4095 pixels, from five programs:
// SpringBoard's resident memory before, with them listed, and after closing them. Icons
// are kept at the size they are drawn, so the growth stays within the 32 MB goal.
void BM_LargeIconMemory(benchmark::State& state) {
    constexpr int kSide = 4095, kIcons = 5;
    constexpr double kGoalMB = 32;
    for (auto _ : state) {
        ServedDevice d;
        sd_bus* bus = d.ok ? connect() : nullptr;
        if (!bus) {
            state.SkipWithError("no bus");
            return;
        }
        std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 3);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 / 3);
        d.settle();
        double before = d.statusValue("rssKB");
        std::vector<uint32_t> ids;
        auto t = Clock::now();
        for (int i = 0; i < kIcons; ++i) {
            sd_bus_message* m = nullptr;
            std::string app = "Painter " + std::to_string(i);
            sd_bus_message_new_method_call(bus, &m, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                           "org.freedesktop.Notifications", "Notify");
            sd_bus_message_append(m, "susss", app.c_str(), 0u, "", "Canvas", "a large icon");
            sd_bus_message_append(m, "as", 0);
            sd_bus_message_open_container(m, 'a', "{sv}");
            sd_bus_message_open_container(m, 'e', "sv");
            sd_bus_message_append(m, "s", "image-data");
            sd_bus_message_open_container(m, 'v', "(iiibiiay)");
            sd_bus_message_open_container(m, 'r', "iiibiiay");
            sd_bus_message_append(m, "iiibii", kSide, kSide, kSide * 3, 0, 8, 3);
            sd_bus_message_append_array(m, 'y', pixels.data(), pixels.size());
            sd_bus_message_close_container(m);
            sd_bus_message_close_container(m);
            sd_bus_message_close_container(m);
            sd_bus_message_close_container(m);
            sd_bus_message_append(m, "i", -1);
            sd_bus_message* reply = nullptr;
            uint32_t id = 0;
            if (sd_bus_call(bus, m, 60000000, nullptr, &reply) >= 0) sd_bus_message_read(reply, "u", &id);
            sd_bus_message_unref(reply);
            sd_bus_message_unref(m);
            if (id) ids.push_back(id);
        }
        d.settle();
        double took = seconds(t);
        double with = d.statusValue("rssKB");
        for (uint32_t id : ids)
            sd_bus_call_method(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                               "org.freedesktop.Notifications", "CloseNotification", nullptr, nullptr, "u", id);
        d.settle();
        double after = d.statusValue("rssKB");
        state.counters["posted"] = static_cast<double>(ids.size());
        state.counters["rss_before_MB"] = before / 1024;
        state.counters["growth_MB"] = (with - before) / 1024;
        state.counters["goal_growth_MB"] = kGoalMB;
        state.counters["after_close_growth_MB"] = (after - before) / 1024;
        state.counters["five_posts_ms"] = took * 1000;
        sd_bus_flush_close_unref(bus);
    }
}
BENCHMARK(BM_LargeIconMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
