// make-app-resources BUNDLE: draws the pictures of the Parlume app bundle.
// make-app-resources --desktop-icons FOLDER NAME: the app icon in the icon theme's sizes.
#include "AppResources.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string error;
    if (argc == 4 && std::string(argv[1]) == "--desktop-icons") {
        if (appresources::writeDesktopIcons(argv[2], argv[3], &error)) return 0;
        std::fprintf(stderr, "make-app-resources: %s\n", error.c_str());
        return 1;
    }
    if (argc != 2) {
        std::fputs("usage: make-app-resources BUNDLE-FOLDER | --desktop-icons THEME-FOLDER NAME\n", stderr);
        return 2;
    }
    if (!appresources::writeAppPictures(argv[1], &error)) {
        std::fprintf(stderr, "make-app-resources: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
