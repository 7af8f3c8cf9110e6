// make-sample-apps ROOT: writes the sample app bundles and photos into a device root.
#include "SampleApps.h"
#include "SamplePhotos.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const char* usage = "usage: make-sample-apps DEVICE-ROOT\n  installs the sample apps into DEVICE-ROOT/Applications\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "make-sample-apps: %s\n%s", argc != 2 ? "needs one DEVICE-ROOT" : "unknown option", usage);
        return 2;
    }
    foundation::Result<void> installed = sampleapps::installSampleApps(argv[1]);
    if (installed) installed = sampleapps::installSamplePhotos(argv[1]);
    if (!installed) {
        std::fprintf(stderr, "make-sample-apps: %s\n", installed.error().message.c_str());
        return 1;
    }
    for (const auto& app : sampleapps::sampleApps()) std::printf("%s/Applications/%s.app\n", argv[1], app.name.c_str());
    for (const auto& photo : sampleapps::samplePhotos())
        std::printf("%s/var/mobile/Media/Photos/%s\n", argv[1], photo.file.c_str());
    return 0;
}
