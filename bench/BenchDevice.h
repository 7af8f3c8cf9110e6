#pragma once
// For the benchmarks that drive a device through devicectl: a run of devicectl on a
// device root, one line to SpringBoard's control socket, a status field as a number,
// and a device in a temporary root that goes with its benchmark.
#include "platform/springboard/ControlProtocol.h"
#include "tests/support/ProgramRun.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace benchdevice {

// devicectl --root root args: its exit status, -1 when it did not start or exit. Its
// standard output goes into *out, or nowhere without one.
inline int devicectl(const std::string& root, std::vector<std::string> args, std::string* out = nullptr) {
    testsupport::RunOptions options;
    options.keepErrors = false;
    testsupport::CtlResult r = testsupport::runDevicectl(root, std::move(args), options);
    if (out && r.code != -1) *out = std::move(r.out);
    return r.code;
}

// One line to the device's control socket; the reply, empty when there is none.
inline std::string request(const std::string& root, const std::string& line) {
    return sbcontrol::roundTrip(root + sbcontrol::kSocketPath, line, 30).value_or("");
}

// A field of `status` as a number; -1 when absent. Fields are decoded (a minus sign
// travels as %2D).
inline double statusValue(const std::string& root, const std::string& key) {
    auto reply = sbcontrol::parseReply(request(root, "status"));
    if (!reply) return -1;
    for (const sbcontrol::Field& f : reply->fields)
        if (f && f->rfind(key + "=", 0) == 0) return std::atof(f->c_str() + key.size() + 1);
    return -1;
}

// A device in a fresh root under /tmp, shut down and removed with this object.
struct TemporaryDevice {
    std::string root; // the device root

    TemporaryDevice() {
        char tmpl[] = "/tmp/parlume-bench-XXXXXX";
        root = mkdtemp(tmpl) ? tmpl : "";
    }
    ~TemporaryDevice() {
        run({"shutdown"});
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    TemporaryDevice(const TemporaryDevice&) = delete;
    TemporaryDevice& operator=(const TemporaryDevice&) = delete;

    int run(std::vector<std::string> args, std::string* out = nullptr) const { return devicectl(root, std::move(args), out); }
    std::string request(const std::string& line) const { return benchdevice::request(root, line); }
    double statusValue(const std::string& key) const { return benchdevice::statusValue(root, key); }
};

} // namespace benchdevice
