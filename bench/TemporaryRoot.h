#pragma once
// A fresh device root for the benchmarks that run the platform in their own process:
// made in the temporary folder and set as the process's device root when constructed,
// removed with the object. A benchmark's device derives from it and fills it.
#include "platform/foundation/Device.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace benchdevice {

struct TemporaryRoot {
    std::string root; // the device root

    // name: the folder's prefix; a root that cannot be made ends the run, as every
    // figure after it would be of the wrong folder.
    explicit TemporaryRoot(const std::string& name) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
        device::setRoot(root);
    }
    ~TemporaryRoot() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;
};

} // namespace benchdevice
