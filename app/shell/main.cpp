// The app's entry point: root credentials, a locale the string table is found with,
// then the application with AppDelegate.
#include "platform/foundation/NSString.h"
#include "platform/foundation/Process.h"
#include "platform/uikit/UIApplication.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    // The respring's child inherits these; off the device they fail and the app goes on.
    setuid_process(0);
    setgid_process(0);
    // gettext looks the catalogue up by the process's locale: without one the keys show.
    // The plain C locale makes gettext ignore LANGUAGE, so it becomes C.UTF-8; English
    // is the last choice of the language list, as it is the table the bundle has.
    const char* set = std::setlocale(LC_ALL, "");
    std::string_view messages = set ? std::setlocale(LC_MESSAGES, nullptr) : "C";
    if (messages == "C" || messages == "POSIX") std::setlocale(LC_ALL, "C.UTF-8");
    std::string languages = std::getenv("LANGUAGE") ? std::getenv("LANGUAGE") : "";
    if (languages.empty()) languages = "en";
    else if (languages != "en" && !languages.ends_with(":en")) languages += ":en";
    setenv("LANGUAGE", languages.c_str(), 1);
    return UIApplicationMain(argc, argv, nullptr, NSString::string("AppDelegate"));
}
