#include "ControlClient.h"

#include "DeviceRoot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace devicectl {

std::optional<sbcontrol::Reply> ask(const std::string& root, const std::string& line, double timeout) {
    std::optional<std::string> raw = sbcontrol::roundTripRetryingBusy(hostPath(root, sbcontrol::kSocketPath), line, timeout);
    if (!raw) return std::nullopt;
    return sbcontrol::parseReply(*raw);
}

std::optional<sbcontrol::Reply> askAcrossRestarts(const std::string& root, const std::string& line, double timeout) {
    auto start = std::chrono::steady_clock::now();
    auto spent = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    for (;;) {
        std::optional<sbcontrol::Reply> r = ask(root, line, std::max(timeout - spent(), 0.1));
        if (r || spent() >= timeout || !isRunning(root)) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool isRunning(const std::string& root) { return livePid(root, "launchd") != 0; }

int notRunning(const std::string& root) {
    std::fprintf(stderr, "devicectl: the device at %s is not running; start it with: devicectl --root %s boot\n", root.c_str(),
                 root.c_str());
    return 1;
}

int printReply(const std::optional<sbcontrol::Reply>& r, const std::string& root) {
    if (!r && !isRunning(root)) return notRunning(root);
    if (!r) {
        std::fputs("devicectl: SpringBoard does not answer\n", stderr);
        return 1;
    }
    if (!r->ok) {
        std::fprintf(stderr, "devicectl: %s\n", !r->fields.empty() && r->fields[0] ? r->fields[0]->c_str() : "error");
        return 1;
    }
    for (const sbcontrol::Field& f : r->fields) std::printf("%s\n", f ? f->c_str() : "-");
    return 0;
}

} // namespace devicectl
