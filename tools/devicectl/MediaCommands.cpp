// devicectl_media.so: the entry points of MediaModule.h, with the libraries they need.
#include "DeviceInstall.h"
#include "DeviceRoot.h"
#include "MediaModule.h"

#include "tools/sampleapps/SampleApps.h"
#include "tools/sampleapps/SamplePhotos.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/UniqueFd.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/speech/Speech.h"
#include "store/PreferenceReport.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace devicectl;

namespace {

// Prints the state the store reports, not the words typed, so after set or unset the user sees
// what came of the change.
void printPreference(const store::PreferenceStore& prefs, const store::PreferenceInfo& info) {
    store::PreferenceState st = store::describePreference(prefs, info);
    std::string file(store::fileName(info.path));
    std::printf("%s  %s  %s\n", file.c_str(), store::kindName(info.kind), info.meaning);
    std::printf("  value: %s\n", st.value.c_str());
    std::printf("  valid: %s\n", st.valid ? "yes" : ("no, " + st.problem).c_str());
    std::printf("  extension: %s\n", st.effect.c_str());
}

// prefs, prefs set NAME VALUE, prefs unset NAME: the preference folder, read and
// written as the app does. Needs no running device.
int prefs(const std::string& root, const std::vector<std::string>& rest, int (*usageFailure)(const char*)) {
    auto usageError = [&](const std::string& reason) { return usageFailure(reason.c_str()); };
    device::setRoot(root);
    store::PreferenceStore prefs;
    if (rest.empty()) {
        std::string folder = hostPath(root, store::kDirectory);
        std::error_code ec;
        std::printf("folder: %s%s\n", folder.c_str(), std::filesystem::is_directory(folder, ec) ? "" : " (absent)");
        for (const store::PreferenceInfo& info : store::preferenceInfos()) printPreference(prefs, info);
        return 0;
    }
    const std::string& verb = rest[0];
    if (verb != "set" && verb != "unset") return usageError("unknown prefs command " + verb + " (set or unset)");
    if (rest.size() < 2) return usageError("prefs " + verb + " needs a NAME");
    const store::PreferenceInfo* info = store::findPreference(rest[1]);
    if (!info) return usageError("unknown preference " + rest[1] + " (devicectl prefs lists them)");
    std::string file(store::fileName(info->path));
    if (verb == "unset") {
        if (rest.size() != 2) return usageError("prefs unset takes only a NAME");
        if (!prefs.isPresent(info->path)) {
            std::printf("%s was not set\n", file.c_str());
            return 0;
        }
        if (!prefs.remove(info->path)) {
            std::fprintf(stderr, "devicectl: cannot remove %s\n", file.c_str());
            return 1;
        }
        std::printf("%s removed\n", file.c_str());
        printPreference(prefs, *info);
        return 0;
    }
    bool marker = info->kind == store::FileKind::Marker;
    if (rest.size() != 3 && !(marker && rest.size() == 2))
        return usageError("prefs set " + file + " needs one VALUE" +
                          (info->kind == store::FileKind::Picture ? " (a picture file)" : ""));
    std::string value = rest.size() == 3 ? rest[2] : std::string("on");
    std::string why;
    if (info->kind == store::FileKind::Picture) {
        // Only a regular file is read (a FIFO would block for ever), and one the
        // decoders refuse for its size is refused unread.
        foundation::UniqueFd fd(::open(value.c_str(), fileio::kReadFlags));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0) {
            std::fprintf(stderr, "devicectl: cannot read %s\n", value.c_str());
            return 1;
        }
        if (!S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "devicectl: %s is not a regular file\n", value.c_str());
            return 1;
        }
        const size_t limit = graphics::maxBytes();
        if (static_cast<uintmax_t>(st.st_size) > limit) {
            std::fprintf(stderr, "devicectl: %s: %s is too large: %lld bytes, more than the %zu bytes a picture file may have\n",
                         file.c_str(), value.c_str(), static_cast<long long>(st.st_size), limit);
            return 1;
        }
        // One byte past the limit, so that a file that grew meanwhile is refused as too large.
        std::optional<std::vector<unsigned char>> read = fileio::readOpenedFile(fd.release(), limit + 1);
        if (!read) {
            std::fprintf(stderr, "devicectl: cannot read %s\n", value.c_str());
            return 1;
        }
        std::vector<uint8_t> bytes(read->begin(), read->end());
        why = store::setPicture(prefs, *info, bytes);
    } else {
        why = store::setText(prefs, *info, value);
    }
    if (!why.empty()) {
        std::fprintf(stderr, "devicectl: %s: %s\n", file.c_str(), why.c_str());
        return 1;
    }
    printPreference(prefs, *info);
    return 0;
}

} // namespace

extern "C" int devicectl_media_prepareBoot(const char* root, int fresh) {
    // What writers killed before their rename left behind goes at boot, too, from the
    // folders as the device reaches them (never through a link out of the root).
    device::setRoot(root);
    for (const char* folder : {store::kDirectory, "/var/mobile/Library/BulletinBoard"}) {
        device::Location at(folder);
        foundation::UniqueFd fd(at.open(O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd) fileio::removeStaleTemporariesAt(fd.get(), ".", fileio::kStaleTemporarySeconds);
    }
    if (!fresh) return 0;
    foundation::Result<void> installed = sampleapps::installSampleApps(root);
    if (installed) installed = sampleapps::installSamplePhotos(root);
    if (!installed) {
        std::fprintf(stderr, "devicectl: %s\n", installed.error().message.c_str());
        return 1;
    }
    return 0;
}

extern "C" int devicectl_media_install(const char* root, const char* app, const char* extension, int withExtension) {
    device::setRoot(root);
    if (foundation::Result<void> prepared = prepareDevice(); !prepared) {
        std::fprintf(stderr, "devicectl: %s\n", prepared.error().message.c_str());
        return 1;
    }
    installApp(app);
    if (withExtension) installExtension(extension);
    else removeExtension(extension);
    return 0;
}

extern "C" int devicectl_media_spoken(const char* root, double since, void (*each)(const char*, size_t, void*), void* context) {
    device::setRoot(root);
    for (const speech::SpokenEntry& e : speech::readJournal())
        if (e.time >= since) each(e.text.data(), e.text.size(), context);
    return 0;
}

// argc must not count the null that ends argv. With argc 0 the list is empty and prefs prints all
// preferences.
extern "C" int devicectl_media_prefs(const char* root, int argc, const char* const* argv, int (*usageError)(const char*)) {
    return prefs(root, std::vector<std::string>(argv, argv + argc), usageError);
}
