// The parts of devicectl that draw or read speech: the sample apps' icons for a new
// device and the speech journal. They live in a module loaded only by the commands that
// need them, so that every other command starts without the graphics and audio libraries.
#include "tools/sampleapps/SampleApps.h"
#include "tools/sampleapps/SamplePhotos.h"

#include "platform/foundation/Device.h"
#include "platform/speech/Speech.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" int devicectl_install_sample_apps(const char* root, char* error, size_t errorSize) {
    std::string why;
    if (sampleapps::installSampleApps(root, &why) && sampleapps::installSamplePhotos(root, &why)) return 1;
    if (error && errorSize) std::snprintf(error, errorSize, "%s", why.c_str());
    return 0;
}

extern "C" int devicectl_print_spoken(const char* root) {
    device::setRoot(root);
    for (const speech::SpokenEntry& e : speech::readJournal()) std::printf("%s\n", e.text.c_str());
    return 0;
}
