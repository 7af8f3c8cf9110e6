// SpringBoard: the device's home-screen process, started and restarted by the device's launchd.
#include "platform/springboard/DesktopApps.h"
#include "platform/springboard/SpringBoard.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/uikit/UIWindow.h"

#include <sys/prctl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    prctl(PR_SET_NAME, "SpringBoard");
    device::configure(argc, argv);
    const char* usage =
        "usage: SpringBoard [--root DIR] [--window [--scale 1|2]] [--notification-server [--replace]]\n"
        "  the device's home-screen process; devicectl boot starts it under the device's supervisor\n"
        "  --scale  window pixels a point (also PARLUME_WINDOW_SCALE); 2 by default when the display holds it\n"
        "  --notification-server  serve the desktop's notifications (also PARLUME_NOTIFICATION_SERVER=1, or =replace)\n";
    bool window = false;
    const char* serve = std::getenv("PARLUME_NOTIFICATION_SERVER");
    bool notificationServer = serve && (std::strcmp(serve, "1") == 0 || std::strcmp(serve, "replace") == 0);
    bool replace = serve && std::strcmp(serve, "replace") == 0;
    if (const char* d = std::getenv("PARLUME_DISPLAY")) window = std::strcmp(d, "window") == 0;
    const char* scale = std::getenv("PARLUME_WINDOW_SCALE");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--window") == 0) window = true;
        else if (std::strcmp(argv[i], "--notification-server") == 0) notificationServer = true;
        else if (std::strcmp(argv[i], "--replace") == 0) replace = true;
        else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) scale = argv[++i];
        else {
            std::fprintf(stderr, "SpringBoard: unknown option %s\n%s", argv[i], usage);
            return 2;
        }
    }

    if (scale && std::strcmp(scale, "1") != 0 && std::strcmp(scale, "2") != 0) {
        std::fprintf(stderr, "SpringBoard: the window scale is 1 or 2, not %s\n%s", scale, usage);
        return 2;
    }
    if (scale) UIWindow::setWindowScale(std::atof(scale));

    // Apps of desktop programs last one run.
    DesktopApps::removeLeftovers();
    SpringBoard springBoard;
    std::string error;
    if (!springBoard.start(window, &error)) {
        std::fprintf(stderr, "SpringBoard: %s\n", error.c_str());
        return 1;
    }
    if (notificationServer) {
        std::string said;
        bool serving = springBoard.startNotificationServer(replace, &said);
        std::fprintf(stderr, "SpringBoard: notification server: %s%s\n", said.c_str(), serving ? "" : "; going on without it");
    }
    NSRunLoop::mainRunLoop()->run();
    return 0;
}

// Fontconfig keeps its configuration cache for the life of the process; the leak
// checker of sanitizer builds is told not to count it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Silences the list of matched suppressions that the leak checker would otherwise print at exit.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
