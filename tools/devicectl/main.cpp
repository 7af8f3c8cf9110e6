// devicectl [--root DIR] COMMAND ...: boots, drives and shuts down a device.
#include "DeviceRoot.h"
#include "Supervisor.h"

#include "platform/springboard/ControlProtocol.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace devicectl;
using Clock = std::chrono::steady_clock;

constexpr const char* kExtension = "ParlumePro";
constexpr const char* kApp = "Parlume";

void usage() {
    std::fputs(
        "usage: devicectl [--root DIR] COMMAND\n"
        "  boot [--window] [--no-extension]   start the device, return when SpringBoard is ready;\n"
        "                                     installs or updates ParlumePro and Parlume.app first\n"
        "  shutdown                           stop the device\n"
        "  post --app ID [--title T] [--message M]\n"
        "  lock | unlock | nc open|close | scroll DY | clear | dismiss\n"
        "  tap X Y [COUNT] | drag X1 Y1 X2 Y2   a finger on the screen, in points (320 x 568)\n"
        "  screenshot FILE.png                the whole screen, 640 x 1136 pixels\n"
        "  respring                           restart SpringBoard through the device's killall\n"
        "  spoken                             the sentences spoken so far, one a line\n"
        "  status | wait-idle [--timeout S]\n"
        "  launch BUNDLE_ID | home            open an installed app (or bring it back); go to the home screen\n"
        "  type TEXT | key return|backspace|escape|home   input to the front app\n"
        "  tap --text TEXT [--index K]        tap the K-th (from 0, front to back) visible view showing TEXT\n"
        "  ui [--json]                        the front process's view tree\n",
        stderr);
}

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string socketPath(const std::string& root) { return hostPath(root, sbcontrol::kSocketPath); }

std::optional<sbcontrol::Reply> ask(const std::string& root, const std::string& line, double timeout = 30) {
    std::optional<std::string> raw = sbcontrol::roundTrip(socketPath(root), line, timeout);
    if (!raw) return std::nullopt;
    return sbcontrol::parseReply(*raw);
}

// The pid that SpringBoard reports, or 0 while it does not answer.
long springBoardPid(const std::string& root) {
    std::optional<sbcontrol::Reply> r = ask(root, "ping", 2);
    if (!r || !r->ok || r->fields.empty() || !r->fields[0]) return 0;
    return std::strtol(r->fields[0]->c_str(), nullptr, 10);
}

// Waits until a SpringBoard other than `previous` answers.
bool waitReady(const std::string& root, long previous, double timeout) {
    auto start = Clock::now();
    while (since(start) < timeout) {
        long pid = springBoardPid(root);
        if (pid != 0 && pid != previous) return true;
        // The supervisor records itself a moment after boot forks it.
        if (since(start) > 5 && livePid(root, "launchd") == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

int printReply(const std::optional<sbcontrol::Reply>& r) {
    if (!r) { std::fputs("devicectl: SpringBoard does not answer\n", stderr); return 1; }
    if (!r->ok) {
        std::fprintf(stderr, "devicectl: %s\n", !r->fields.empty() && r->fields[0] ? r->fields[0]->c_str() : "error");
        return 1;
    }
    for (const sbcontrol::Field& f : r->fields) std::printf("%s\n", f ? f->c_str() : "-");
    return 0;
}

// A function of the media module (graphics and speech), loaded on first use; null after saying why.
template <class F>
F* mediaFunction(const char* name) {
    static void* module = nullptr;
    if (!module) {
        std::string path = libraryFolder() + "/devicectl_media.so";
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            std::fprintf(stderr, "devicectl: cannot load %s: %s\n", path.c_str(), dlerror());
            return nullptr;
        }
    }
    void* f = dlsym(module, name);
    if (!f) std::fprintf(stderr, "devicectl: %s lacks %s\n", (libraryFolder() + "/devicectl_media.so").c_str(), name);
    return reinterpret_cast<F*>(f);
}

bool installSampleApps(const std::string& root, std::string* error) {
    auto install = mediaFunction<int(const char*, char*, size_t)>("devicectl_install_sample_apps");
    if (!install) { *error = "the sample apps cannot be made"; return false; }
    char why[512] = {};
    if (install(root.c_str(), why, sizeof why)) return true;
    *error = why;
    return false;
}

int boot(const std::string& root, bool window, bool extension) {
    auto start = Clock::now();
    if (livePid(root, "launchd") != 0) {
        if (waitReady(root, 0, 30)) { std::printf("already running\n"); return 0; }
        std::fputs("devicectl: the device runs but SpringBoard does not answer\n", stderr);
        return 1;
    }
    std::string error;
    bool fresh = isNewDevice(root);
    if (!prepareDevice(root, &error)) { std::fprintf(stderr, "devicectl: %s\n", error.c_str()); return 1; }
    if (fresh && !installSampleApps(root, &error)) {
        std::fprintf(stderr, "devicectl: %s\n", error.c_str());
        return 1;
    }
    installApp(root, kApp);
    if (extension) installExtension(root, kExtension);
    else removeExtension(root, kExtension);

    std::string springboard = programFolder() + "/SpringBoard";
    if (access(springboard.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "devicectl: %s is missing\n", springboard.c_str());
        return 1;
    }
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) { std::perror("devicectl: fork"); return 1; }
    if (pid == 0) {
        setsid();
        // Detached from whoever ran boot: its terminal and pipes stay free.
        int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        int log = open(hostPath(root, "/var/log/launchd.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (null >= 0) dup2(null, 0);
        if (log >= 0) { dup2(log, 1); dup2(log, 2); }
        // Nothing of the caller's (pipes in particular) stays open in the daemon.
        close_range(3, ~0u, 0);
        // The device daemon's life is its own; a second fork keeps it from being the boot's child.
        if (fork() != 0) _exit(0);
        _exit(runSupervisor({root, springboard, window}));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!waitReady(root, 0, 60)) {
        std::fputs("devicectl: SpringBoard did not become ready; see var/log/SpringBoard.log\n", stderr);
        return 1;
    }
    std::printf("ready in %.0f ms\n", since(start) * 1000);
    return 0;
}

int shutdown(const std::string& root) {
    pid_t pid = livePid(root, "launchd");
    if (pid == 0) return 0;
    kill(pid, SIGTERM);
    auto start = Clock::now();
    while (livePid(root, "launchd") != 0) {
        if (since(start) > 10) {
            kill(pid, SIGKILL);
            writePid(root, "launchd", 0);
            pid_t sb = livePid(root, "SpringBoard");
            if (sb) kill(sb, SIGKILL);
            writePid(root, "SpringBoard", 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::unlink(socketPath(root).c_str());
    return 0;
}

int respring(const std::string& root) {
    long before = springBoardPid(root);
    if (before == 0) { std::fputs("devicectl: SpringBoard does not answer\n", stderr); return 1; }
    auto start = Clock::now();
    std::string killall = hostPath(root, "/usr/bin/killall");
    char* argv[] = {const_cast<char*>("killall"), const_cast<char*>("SpringBoard"), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, killall.c_str(), nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "devicectl: cannot run %s\n", killall.c_str());
        return 1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) { std::fputs("devicectl: killall failed\n", stderr); return 1; }
    if (!waitReady(root, before, 60)) { std::fputs("devicectl: SpringBoard did not come back\n", stderr); return 1; }
    std::printf("ready in %.0f ms\n", since(start) * 1000);
    return 0;
}

int waitIdle(const std::string& root, double timeout) {
    auto start = Clock::now();
    while (since(start) < timeout) {
        std::optional<sbcontrol::Reply> r = ask(root, "status", 5);
        if (!r || !r->ok) { std::fputs("devicectl: SpringBoard does not answer\n", stderr); return 1; }
        for (const sbcontrol::Field& f : r->fields)
            if (f && *f == "idle=1") return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fputs("devicectl: still busy\n", stderr);
    return 1;
}

int spoken(const std::string& root) {
    auto print = mediaFunction<int(const char*)>("devicectl_print_spoken");
    return print ? print(root.c_str()) : 1;
}

bool notBooted(const std::string& root) {
    if (livePid(root, "launchd") != 0) return false;
    std::fputs("devicectl: the device is not booted (devicectl boot starts it)\n", stderr);
    return true;
}

// The front process's tree as JSON text, or nullopt after saying why.
std::optional<std::string> uiJSON(const std::string& root) {
    std::optional<sbcontrol::Reply> r = ask(root, "ui");
    if (!r || !r->ok || r->fields.empty() || !r->fields[0]) {
        printReply(r);
        return std::nullopt;
    }
    return *r->fields[0];
}

void printNode(const nlohmann::json& n, int depth) {
    const auto& f = n["frame"];
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    char geo[96];
    std::snprintf(geo, sizeof geo, " (%g, %g, %g, %g)", f[0].get<double>(), f[1].get<double>(), f[2].get<double>(),
                  f[3].get<double>());
    line += n["class"].get<std::string>() + geo;
    if (n["alpha"].get<double>() < 1) line += " alpha " + std::to_string(n["alpha"].get<double>()).substr(0, 4);
    if (n["hidden"].get<bool>()) line += " hidden";
    if (n["tag"].get<long>() != 0) line += " tag " + std::to_string(n["tag"].get<long>());
    if (n["text"].is_string()) line += " \"" + n["text"].get<std::string>() + "\"";
    if (n.contains("on")) line += n["on"].get<bool>() ? " on" : " off";
    if (n["selected"].get<bool>()) line += " selected";
    if (n["highlighted"].get<bool>()) line += " highlighted";
    if (!n["enabled"].get<bool>()) line += " disabled";
    if (n["firstResponder"].get<bool>()) line += " first-responder";
    std::printf("%s\n", line.c_str());
    for (const auto& s : n["subviews"]) printNode(s, depth + 1);
}

int ui(const std::string& root, bool json) {
    if (notBooted(root)) return 1;
    std::optional<std::string> text = uiJSON(root);
    if (!text) return 1;
    if (json) { std::printf("%s\n", text->c_str()); return 0; }
    nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded()) { std::fputs("devicectl: SpringBoard sent a malformed tree\n", stderr); return 1; }
    std::printf("front: %s\n", doc["front"].get<std::string>().c_str());
    for (const auto& v : doc["views"]) printNode(v, 0);
    const auto& alert = doc["alert"];
    if (alert.is_object()) {
        std::printf("alert: \"%s\" \"%s\"\n", alert["title"].get<std::string>().c_str(), alert["message"].get<std::string>().c_str());
        for (const auto& b : alert["buttons"]) std::printf("  button \"%s\"\n", b["title"].get<std::string>().c_str());
        for (const auto& t : alert["fields"]) std::printf("  field \"%s\"\n", t.get<std::string>().c_str());
    }
    std::printf("keyboard: %s\n", doc["keyboard"].get<bool>() ? "shown" : "hidden");
    return 0;
}

// Views in drawing order (back to front) that show exactly text and can be seen.
void collectShowing(const nlohmann::json& n, const std::string& text, std::vector<const nlohmann::json*>& out) {
    if (n["hidden"].get<bool>() || n["alpha"].get<double>() < 0.01) return;
    if (n["text"].is_string() && n["text"].get<std::string>() == text) {
        const auto& f = n["frame"];
        double x = f[0].get<double>(), y = f[1].get<double>(), w = f[2].get<double>(), h = f[3].get<double>();
        if (w > 0 && h > 0 && x + w > 0 && y + h > 0 && x < 320 && y < 568) out.push_back(&n);
    }
    for (const auto& s : n["subviews"]) collectShowing(s, text, out);
}

int tapText(const std::string& root, const std::string& text, long index) {
    if (notBooted(root)) return 1;
    std::optional<std::string> tree = uiJSON(root);
    if (!tree) return 1;
    nlohmann::json doc = nlohmann::json::parse(*tree, nullptr, false);
    if (doc.is_discarded()) { std::fputs("devicectl: SpringBoard sent a malformed tree\n", stderr); return 1; }
    std::vector<const nlohmann::json*> found;
    for (const auto& v : doc["views"]) collectShowing(v, text, found);
    std::reverse(found.begin(), found.end());
    if (index < 0 || static_cast<size_t>(index) >= found.size()) {
        if (found.empty()) std::fprintf(stderr, "devicectl: no view shows \"%s\"\n", text.c_str());
        else std::fprintf(stderr, "devicectl: only %zu views show \"%s\"\n", found.size(), text.c_str());
        return 1;
    }
    const auto& f = (*found[static_cast<size_t>(index)])["frame"];
    // The visible part's centre: a view that runs off the screen is tapped where it is seen.
    double x0 = std::max(0.0, f[0].get<double>()), y0 = std::max(0.0, f[1].get<double>());
    double x1 = std::min(320.0, f[0].get<double>() + f[2].get<double>());
    double y1 = std::min(568.0, f[1].get<double>() + f[3].get<double>());
    char x[32], y[32];
    std::snprintf(x, sizeof x, "%g", (x0 + x1) / 2);
    std::snprintf(y, sizeof y, "%g", (y0 + y1) / 2);
    return printReply(ask(root, sbcontrol::formatLine("tap", {std::string(x), std::string(y), std::string("1")})));
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<std::string> rootFlag;
    if (args.size() >= 2 && args[0] == "--root") {
        rootFlag = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) { usage(); return 2; }
    std::string root = resolveRoot(rootFlag);
    std::string cmd = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    auto options = [&](std::map<std::string, std::string>& out, std::vector<std::string> valued, std::vector<std::string> flags) {
        for (size_t i = 0; i < rest.size(); ++i) {
            bool known = false;
            for (const std::string& f : flags)
                if (rest[i] == f) { out[f].assign(1, '1'); known = true; }
            for (const std::string& v : valued)
                if (rest[i] == v && i + 1 < rest.size()) { out[v] = rest[++i]; known = true; }
            if (!known) return false;
        }
        return true;
    };

    std::map<std::string, std::string> opt;
    if (cmd == "boot") {
        if (!options(opt, {}, {"--window", "--no-extension"})) { usage(); return 2; }
        return boot(root, opt.count("--window") > 0, opt.count("--no-extension") == 0);
    }
    if (cmd == "shutdown" && rest.empty()) return shutdown(root);
    if (cmd == "respring" && rest.empty()) return respring(root);
    if (cmd == "spoken" && rest.empty()) return spoken(root);
    if (cmd == "wait-idle") {
        if (!options(opt, {"--timeout"}, {})) { usage(); return 2; }
        return waitIdle(root, opt.count("--timeout") ? std::atof(opt["--timeout"].c_str()) : 15);
    }
    if (cmd == "post") {
        if (!options(opt, {"--app", "--title", "--message"}, {}) || !opt.count("--app")) { usage(); return 2; }
        auto field = [&](const char* k) { return opt.count(k) ? sbcontrol::Field{opt[k]} : sbcontrol::Field{}; };
        return printReply(ask(root, sbcontrol::formatLine("post", {field("--app"), field("--title"), field("--message")})));
    }
    if (cmd == "screenshot" && rest.size() == 1) {
        std::error_code ec;
        std::string file = std::filesystem::absolute(rest[0], ec).string();
        return printReply(ask(root, sbcontrol::formatLine("screenshot", {file})));
    }
    if (cmd == "tap" && !rest.empty() && rest[0] == "--text") {
        if (!options(opt, {"--text", "--index"}, {}) || !opt.count("--text")) { usage(); return 2; }
        char* end = nullptr;
        long index = opt.count("--index") ? std::strtol(opt["--index"].c_str(), &end, 10) : 0;
        if (end && *end) { usage(); return 2; }
        return tapText(root, opt["--text"], index);
    }
    if (cmd == "tap" && (rest.size() == 2 || rest.size() == 3)) {
        if (rest.size() == 2) rest.push_back("1");
        return printReply(ask(root, sbcontrol::formatLine(cmd, {rest[0], rest[1], rest[2]})));
    }
    if (cmd == "drag" && rest.size() == 4)
        return printReply(ask(root, sbcontrol::formatLine(cmd, {rest[0], rest[1], rest[2], rest[3]})));
    if ((cmd == "nc" || cmd == "scroll") && rest.size() == 1)
        return printReply(ask(root, sbcontrol::formatLine(cmd, {rest[0]})));
    if ((cmd == "lock" || cmd == "unlock" || cmd == "clear" || cmd == "dismiss" || cmd == "status") && rest.empty())
        return printReply(ask(root, cmd));
    if (cmd == "launch" && rest.size() == 1) {
        if (notBooted(root)) return 1;
        return printReply(ask(root, sbcontrol::formatLine(cmd, {rest[0]})));
    }
    if ((cmd == "type" || cmd == "key") && rest.size() == 1) {
        if (notBooted(root)) return 1;
        return printReply(ask(root, sbcontrol::formatLine(cmd, {rest[0]})));
    }
    if (cmd == "home" && rest.empty()) {
        if (notBooted(root)) return 1;
        return printReply(ask(root, cmd));
    }
    if (cmd == "ui") {
        if (!options(opt, {}, {"--json"})) { usage(); return 2; }
        return ui(root, opt.count("--json") > 0);
    }
    usage();
    return 2;
}

// Fontconfig keeps its configuration cache for the life of the process; the leak
// checker of sanitizer builds is told not to count it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
