// make-app-resources BUNDLE: draws the pictures of the Parlume app bundle.
#include "AppResources.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make-app-resources BUNDLE-FOLDER\n", stderr);
        return 2;
    }
    std::string error;
    if (!appresources::writeAppPictures(argv[1], &error)) {
        std::fprintf(stderr, "make-app-resources: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
