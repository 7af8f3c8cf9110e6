// make-sample-apps ROOT: writes the sample app bundles and photos into a device root.
#include "SampleApps.h"
#include "SamplePhotos.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make-sample-apps DEVICE-ROOT\n", stderr);
        return 2;
    }
    std::string error;
    if (!sampleapps::installSampleApps(argv[1], &error) || !sampleapps::installSamplePhotos(argv[1], &error)) {
        std::fprintf(stderr, "make-sample-apps: %s\n", error.c_str());
        return 1;
    }
    for (const auto& app : sampleapps::sampleApps())
        std::printf("%s/Applications/%s.app\n", argv[1], app.name.c_str());
    for (const auto& photo : sampleapps::samplePhotos())
        std::printf("%s/var/mobile/Media/Photos/%s\n", argv[1], photo.file.c_str());
    return 0;
}
