// The app's entry point: root credentials, a locale the string table is found with,
// then the application with AppDelegate.
#include "app/shell/LaunchLocale.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Process.h"
#include "platform/speech/Speech.h"
#include "platform/uikit/UIApplication.h"

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
    // The respring's child inherits these; off the device they fail and the app goes on.
    setuid_process(0);
    setgid_process(0);
    // gettext looks the string table up by the process's locale: without one the keys show.
    const char* set = std::setlocale(LC_ALL, "");
    if (app::localeIgnoresLanguageList(set ? std::setlocale(LC_MESSAGES, nullptr) : "")) std::setlocale(LC_ALL, "C.UTF-8");
    const char* languages = std::getenv("LANGUAGE");
    setenv("LANGUAGE", app::launchLanguages(languages ? languages : "").c_str(), 1);
    // The speech engine starts and loads its voice on its own thread while the app
    // builds its screens, so that "Speak Test" is heard as soon as it is pressed.
    speech::prepare();
    return UIApplicationMain(argc, argv, nullptr, NSString::string("AppDelegate"));
}
