// make-devicectl-docs DEVICECTL FOLDER: writes devicectl.1 (from the program's --help)
// and devicectl.bash (from its command table and the preference names) into FOLDER.
#include "BashCompletion.h"
#include "ManPage.h"

#include "store/PreferenceReport.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#ifndef PARLUME_VERSION
#define PARLUME_VERSION "0"
#endif

namespace {

// What the program prints for --help, or nothing when it cannot run.
std::string helpOf(const std::string& program) {
    std::string command = "'" + program + "' --help";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    return ::pclose(p) == 0 ? out : std::string();
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make-devicectl-docs DEVICECTL FOLDER\n", stderr);
        return 2;
    }
    std::string usage = helpOf(argv[1]);
    if (usage.empty()) {
        std::fprintf(stderr, "make-devicectl-docs: %s --help failed\n", argv[1]);
        return 1;
    }
    std::vector<std::string> settings;
    for (const store::PreferenceInfo& info : store::preferenceInfos()) {
        std::string file(store::fileName(info.path));
        settings.push_back(file.substr(0, file.rfind('.')));
    }
    std::string folder = argv[2];
    if (!writeFile(folder + "/devicectl.1", devicectldocs::manPage(usage, PARLUME_VERSION)) ||
        !writeFile(folder + "/devicectl.bash", devicectldocs::bashCompletion(settings))) {
        std::fprintf(stderr, "make-devicectl-docs: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
