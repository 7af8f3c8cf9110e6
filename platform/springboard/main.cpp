// SpringBoard: the device's home-screen process, started and restarted by the device's launchd.
#include "platform/springboard/SpringBoard.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSRunLoop.h"

#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    prctl(PR_SET_NAME, "SpringBoard");
    device::configure(argc, argv);
    const char* usage = "usage: SpringBoard [--root DIR] [--window]\n"
                        "  the device's home-screen process; devicectl boot starts it under the device's supervisor\n";
    bool window = false;
    if (const char* d = std::getenv("PARLUME_DISPLAY")) window = std::strcmp(d, "window") == 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--window") == 0) window = true;
        else {
            std::fprintf(stderr, "SpringBoard: unknown option %s\n%s", argv[i], usage);
            return 2;
        }
    }

    SpringBoard springBoard;
    std::string error;
    if (!springBoard.start(window, &error)) {
        std::fprintf(stderr, "SpringBoard: %s\n", error.c_str());
        return 1;
    }
    NSRunLoop::mainRunLoop()->run();
    return 0;
}

// Fontconfig keeps its configuration cache for the life of the process; the leak
// checker of sanitizer builds is told not to count it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
