#include "MediaModule.h"

#include "DeviceRoot.h"

#include <dlfcn.h>

#include <cstdio>

namespace devicectl {

namespace {

// The opened module, or null after saying on stderr why it cannot be opened.
void* module() {
    // The initialiser runs once, so a failed load is remembered as well: later calls get null
    // without another attempt or message.
    static void* handle = [] {
        std::string tried;
        for (const std::string& folder : {libraryFolder(), programFolder()}) {
            std::string path = folder + "/" + kMediaModule;
            if (void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
            const char* why = dlerror();
            // Reasons are gathered for both folders and printed only if neither works.
            tried += "\n  " + (why ? std::string(why) : path);
        }
        std::fprintf(stderr, "devicectl: cannot load %s:%s\n", kMediaModule, tried.c_str());
        return static_cast<void*>(nullptr);
    }();
    return handle;
}

// The entry point of that name, or null after saying why.
template <typename F>
F* entry(const char* name) {
    void* h = module();
    if (!h) return nullptr;
    void* symbol = dlsym(h, name);
    if (!symbol) std::fprintf(stderr, "devicectl: %s lacks %s\n", kMediaModule, name);
    return reinterpret_cast<F*>(symbol);
}

} // namespace

int mediaPrepareBoot(const std::string& root, bool fresh) {
    auto* f = entry<decltype(devicectl_media_prepareBoot)>("devicectl_media_prepareBoot");
    return f ? f(root.c_str(), fresh ? 1 : 0) : 1;
}

int mediaInstall(const std::string& root, const std::string& app, const std::string& extension, bool withExtension) {
    auto* f = entry<decltype(devicectl_media_install)>("devicectl_media_install");
    return f ? f(root.c_str(), app.c_str(), extension.c_str(), withExtension ? 1 : 0) : 1;
}

int mediaSpoken(const std::string& root, double since, void (*each)(const char*, size_t, void*), void* context) {
    auto* f = entry<decltype(devicectl_media_spoken)>("devicectl_media_spoken");
    return f ? f(root.c_str(), since, each, context) : 1;
}

int mediaPrefs(const std::string& root, const std::vector<std::string>& args, int (*usageError)(const char*)) {
    auto* f = entry<decltype(devicectl_media_prefs)>("devicectl_media_prefs");
    if (!f) return 1;
    std::vector<const char*> argv;
    // The pointers borrow the strings in args, which outlive the call. For {"set", "x"} argv has
    // three slots, but the count passed is 2.
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return f(root.c_str(), static_cast<int>(args.size()), argv.data(), usageError);
}

} // namespace devicectl
