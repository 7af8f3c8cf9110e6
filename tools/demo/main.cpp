// demo: boots the default device (with the extension when it is built), posts a few
// notifications and saves screenshots of a banner, the lock screen and Notification
// Centre into the device's folder, then lists what the device said. A device whose
// preference folder is still empty first gets a sample style, as a user would pick
// it in the app. Then it opens the app and saves its loading screen, welcome page and
// open menu beside them. With a display it shows the device in a window instead, with
// the app open, and leaves it running.
// With PARLUME_NOTIFICATION_SERVER=1 its SpringBoard serves the desktop's
// notifications (devicectl boot passes the setting on) and the device is left running.
#include "tools/devicectl/DeviceRoot.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string g_root;

// Runs devicectl; its replies are shown only when show is set.
int runDevicectl(std::vector<std::string> args, bool show = false) {
    std::string exe = devicectl::programFolder() + "/devicectl";
    args.insert(args.begin(), {"devicectl", "--root", g_root});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!show) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A word as a shell reads it back: as it is when plain, else in single quotes.
std::string shellWord(const std::string& w) {
    bool plain = !w.empty();
    for (char c : w) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+:,@%=", c));
    if (plain) return w;
    std::string out = "'";
    for (char c : w) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The command that stops this device, runnable as printed from any folder.
std::string shutdownCommand() {
    return shellWord(devicectl::programFolder() + "/devicectl") + " --root " + shellWord(g_root) + " shutdown";
}

bool must(std::vector<std::string> args) {
    if (runDevicectl(args) == 0) return true;
    std::fprintf(stderr, "demo: devicectl %s failed\n", args[0].c_str());
    return false;
}

struct Sample {
    const char* app;
    const char* title;
    const char* message;
};

constexpr Sample kSamples[] = {
    {"com.example.mail", "Anna", "Lunch at noon? The usual place"},
    {"com.example.messages", "Ben", "On my way, ten minutes"},
    {"com.example.calendar", "Team meeting", "Starts in 15 minutes in Room 4"},
    {"com.example.weather", "Weather", "Rain expected from 3 pm"},
};

// What a user might have picked in the app: a tinted banner, tinted lock-screen cells,
// Notification Centre headers in their icon's colour with a glow, and speech on.
constexpr std::pair<const char*, const char*> kSampleStyle[] = {
    {"BannerColour.txt", "ff2d55"},
    {"BannerColourAlpha.txt", "0.85"},
    {"BannerTextColour.txt", "ffffff"},
    {"LockScreenColour.txt", "0a84ff"},
    {"LockScreenColourAlpha.txt", "0.6"},
    {"LockScreenTextColour.txt", "ffffff"},
    {"NotificationAutoColor.txt", "Auto Colour"},
    {"NotificationGlow.txt", "Glow"},
    {"SpeechToggle.txt", "Rip"},
};

// Writes the sample style into a device whose preference folder holds nothing yet,
// so that choices made in the app are never overwritten.
void applySampleStyleToNewDevice() {
    std::filesystem::path prefs = g_root + "/var/mobile/Library/Preferences/Parlume";
    std::error_code ec;
    if (std::filesystem::exists(prefs, ec) && !std::filesystem::is_empty(prefs, ec)) return;
    std::filesystem::create_directories(prefs, ec);
    for (const auto& [name, text] : kSampleStyle) std::ofstream(prefs / name, std::ios::binary) << text;
    std::printf("sample style written to %s (delete its files to see the stock look)\n", prefs.c_str());
}

constexpr const char* kAppIdentifier = "org.parlume.Parlume";

// Whether the build has the app's bundle for devicectl boot to install.
bool appBuilt() {
    return std::filesystem::exists(std::filesystem::path(devicectl::programFolder()).parent_path() / "Parlume.app" / "Parlume");
}

// Opens the app and saves its loading screen, its welcome page and its open menu.
bool appScreenshots(const std::string& dir, std::vector<std::string>* files) {
    std::string loading = dir + "/app-loading.png", welcome = dir + "/app-welcome.png", menu = dir + "/app-menu.png";
    if (!must({"launch", kAppIdentifier})) return false;
    // The loading screen lasts two seconds from the app's start.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    bool ok = must({"screenshot", loading}) && must({"wait-idle"}) && must({"screenshot", welcome}) &&
              must({"tap", "32", "42"}) && must({"wait-idle"}) && must({"screenshot", menu}) && must({"home"});
    if (ok) *files = {loading, welcome, menu};
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    bool offscreen = false;
    const char* usage = "usage: demo [--offscreen]\n"
                        "  boots the default device, posts sample notifications, saves screenshots and\n"
                        "  lists what was spoken; with a display it shows the device in a window\n";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--offscreen") == 0) offscreen = true;
        else {
            std::fprintf(stderr, "demo: unknown option %s\n%s", argv[i], usage);
            return 2;
        }
    }
    g_root = devicectl::resolveRoot(std::nullopt);
    bool display = !offscreen && (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"));
    bool extension = std::filesystem::exists(devicectl::libraryFolder() + "/ParlumePro.dylib");
    std::printf("device: %s%s\n", g_root.c_str(), extension ? " (with ParlumePro)" : "");
    if (extension) applySampleStyleToNewDevice();
    std::fflush(stdout);

    if (display) {
        // A running offscreen device is restarted in a window.
        runDevicectl({"shutdown"});
        if (!must({"boot", "--window"})) return 1;
        // The app in front; the notifications arrive over it as banners.
        if (appBuilt() && must({"launch", kAppIdentifier})) std::this_thread::sleep_for(std::chrono::milliseconds(4000));
        for (const Sample& s : kSamples) {
            must({"post", "--app", s.app, "--title", s.title, "--message", s.message});
            std::this_thread::sleep_for(std::chrono::milliseconds(5000));
        }
        std::printf("The device keeps running in its window; stop it with: %s\n", shutdownCommand().c_str());
        return 0;
    }

    runDevicectl({"shutdown"});
    // Only this run's sentences are listed at the end, not the device's whole journal.
    char started[32];
    std::snprintf(started, sizeof started, "%.3f",
                  std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
    if (!must({"boot"})) return 1;
    std::string dir = g_root + "/Screenshots";
    std::filesystem::create_directories(dir);
    std::string banner = dir + "/banner.png", lock = dir + "/lockscreen.png", nc = dir + "/notification-centre.png";

    bool ok = must({"post", "--app", kSamples[0].app, "--title", kSamples[0].title, "--message", kSamples[0].message}) &&
              must({"wait-idle"}) && must({"screenshot", banner}) && must({"dismiss"}) && must({"wait-idle"});
    for (size_t i = 1; ok && i < std::size(kSamples); ++i)
        ok = must({"post", "--app", kSamples[i].app, "--title", kSamples[i].title, "--message", kSamples[i].message}) &&
             must({"dismiss"});
    ok = ok && must({"wait-idle"}) && must({"lock"}) && must({"wait-idle"}) && must({"screenshot", lock}) && must({"unlock"}) &&
         must({"nc", "open"}) && must({"wait-idle"}) && must({"screenshot", nc}) && must({"nc", "close"});
    std::vector<std::string> appFiles;
    if (ok && appBuilt()) ok = must({"wait-idle"}) && appScreenshots(dir, &appFiles);
    // A device serving the desktop's notifications is left running to go on serving them.
    bool serving = std::getenv("PARLUME_NOTIFICATION_SERVER") != nullptr;
    if (!serving || !ok) runDevicectl({"shutdown"});
    if (!ok) return 1;
    if (serving)
        std::printf("The device keeps serving the desktop's notifications (try: notify-send Hello); stop it with: %s\n",
                    shutdownCommand().c_str());
    std::printf("%s\n%s\n%s\n", banner.c_str(), lock.c_str(), nc.c_str());
    for (const std::string& f : appFiles) std::printf("%s\n", f.c_str());
    std::printf("spoken (journal and WAV files in %s/var/log):\n", g_root.c_str());
    std::fflush(stdout);
    runDevicectl({"spoken", "--since", started}, true);
    return 0;
}
