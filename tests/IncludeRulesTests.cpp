// The system's own code (store/, extension/, app/) may include only the standard
// library, platform/, store/ and its own deliverable's folders; extension/ and app/
// never include each other, and reach the file system only through store/ (they never
// include the file manager nor load a picture by its path). Inside app/ the folders
// stand in layers, so that no two of them include each other: common/ (the page
// contract and the message keys), then picker/, then pages/, then shell/; each
// includes only its own and lower ones.
// The modules of platform/ are floors in the same way (kPlatformFloors).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::set<std::string> kStandardHeaders = {"algorithm",
                                                "any",
                                                "array",
                                                "atomic",
                                                "barrier",
                                                "bit",
                                                "bitset",
                                                "cassert",
                                                "cctype",
                                                "cerrno",
                                                "cfenv",
                                                "cfloat",
                                                "charconv",
                                                "chrono",
                                                "cinttypes",
                                                "climits",
                                                "clocale",
                                                "cmath",
                                                "codecvt",
                                                "compare",
                                                "complex",
                                                "concepts",
                                                "condition_variable",
                                                "coroutine",
                                                "csetjmp",
                                                "csignal",
                                                "cstdarg",
                                                "cstddef",
                                                "cstdint",
                                                "cstdio",
                                                "cstdlib",
                                                "cstring",
                                                "ctime",
                                                "cuchar",
                                                "cwchar",
                                                "cwctype",
                                                "deque",
                                                "exception",
                                                "execution",
                                                "expected",
                                                "filesystem",
                                                "format",
                                                "forward_list",
                                                "fstream",
                                                "functional",
                                                "future",
                                                "initializer_list",
                                                "iomanip",
                                                "ios",
                                                "iosfwd",
                                                "iostream",
                                                "istream",
                                                "iterator",
                                                "latch",
                                                "limits",
                                                "list",
                                                "locale",
                                                "map",
                                                "memory",
                                                "memory_resource",
                                                "mutex",
                                                "new",
                                                "numbers",
                                                "numeric",
                                                "optional",
                                                "ostream",
                                                "queue",
                                                "random",
                                                "ranges",
                                                "ratio",
                                                "regex",
                                                "scoped_allocator",
                                                "semaphore",
                                                "set",
                                                "shared_mutex",
                                                "source_location",
                                                "span",
                                                "sstream",
                                                "stack",
                                                "stdexcept",
                                                "stop_token",
                                                "streambuf",
                                                "string",
                                                "string_view",
                                                "syncstream",
                                                "system_error",
                                                "thread",
                                                "tuple",
                                                "type_traits",
                                                "typeindex",
                                                "typeinfo",
                                                "unordered_map",
                                                "unordered_set",
                                                "utility",
                                                "valarray",
                                                "variant",
                                                "vector",
                                                "version",
                                                "assert.h",
                                                "ctype.h",
                                                "errno.h",
                                                "float.h",
                                                "inttypes.h",
                                                "limits.h",
                                                "locale.h",
                                                "math.h",
                                                "setjmp.h",
                                                "signal.h",
                                                "stdarg.h",
                                                "stddef.h",
                                                "stdint.h",
                                                "stdio.h",
                                                "stdlib.h",
                                                "string.h",
                                                "time.h",
                                                "wchar.h",
                                                "wctype.h"};

// The deliverable a file belongs to: "store", "extension" or "app"; empty when neither.
std::string deliverableOf(const std::string& relPath) {
    // rfind with start 0 matches at the beginning or not at all. The slash keeps a folder such as
    // "storefront/" out and is cut from the result: "store/a.cpp" gives "store".
    for (const char* d : {"store/", "extension/", "app/"})
        if (relPath.rfind(d, 0) == 0) return std::string(d, std::string(d).size() - 1);
    return {};
}

// The includes of one file of the given deliverable that break the rules.
std::vector<std::string> violations(const std::string& deliverable, const std::string& relDir, const std::string& text,
                                    const fs::path& sourceRoot = {}) {
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<std::string> bad;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        std::string target = m[2];
        bool ok;
        if (m[1] == "<") {
            ok = kStandardHeaders.count(target) > 0;
        } else {
            auto under = [&](const char* prefix) { return target.rfind(prefix, 0) == 0; };
            ok = under("platform/") || under("store/") || under((deliverable + "/").c_str());
            if (deliverable != "store" && target == "platform/foundation/NSFileManager.h") ok = false;
            // A name relative to the including file's own folder stays inside its deliverable.
            if (!ok && target.find('/') == std::string::npos && target.find("..") == std::string::npos)
                ok = sourceRoot.empty() || fs::exists(sourceRoot / relDir / target);
        }
        if (!ok) bad.push_back(target);
    }
    return bad;
}

// The app's folders, lowest first: a file may include its own folder and those before it.
const std::vector<std::string> kAppLayers = {"common", "picker", "pages", "shell"};

// The platform's floors, lowest first, as ARCHITECTURE.md draws them: a module may
// include its own folder and the floors below it.
const std::vector<std::string> kPlatformFloors = {"objc",   "foundation", "substrate", "graphics",
                                                  "speech", "uikit",      "webkit",    "springboard"};

// The folder a path names below top ("app/pages/x.h" → "pages" for "app"); empty elsewhere.
std::string folderOf(const std::string& top, const std::string& relPath) {
    std::string prefix = top + "/";
    if (relPath.rfind(prefix, 0) != 0) return {};
    size_t end = relPath.find('/', prefix.size());
    return end == std::string::npos ? std::string() : relPath.substr(prefix.size(), end - prefix.size());
}

std::string appFolderOf(const std::string& relPath) { return folderOf("app", relPath); }

// The includes of top/<folder> files that reach a folder of top above their own, or one
// that is in no layer.
std::vector<std::string> layerViolations(const std::string& top, const std::vector<std::string>& layers,
                                         const std::string& folder, const std::string& text) {
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    auto layer = [&](const std::string& f) {
        for (size_t i = 0; i < layers.size(); ++i)
            if (layers[i] == f) return static_cast<long>(i);
        return -1L;
    };
    std::vector<std::string> bad;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        std::string target = m[1];
        if (target.rfind(top + "/", 0) != 0) continue;
        long to = layer(folderOf(top, target));
        if (to < 0 || layer(folder) < 0 || to > layer(folder)) bad.push_back(target);
    }
    return bad;
}

std::vector<std::string> appLayerViolations(const std::string& folder, const std::string& text) {
    return layerViolations("app", kAppLayers, folder, text);
}

// Calls f(path relative to root, text) for each source file (.h, .cpp, .hpp, .mm) below
// root/top, leaving out tests, which may use the test frameworks and build what they
// test from any folder.
template <class F>
void forEachSource(const fs::path& root, const char* top, F f) {
    if (!fs::exists(root / top)) return;
    for (const auto& e : fs::recursive_directory_iterator(root / top)) {
        if (!e.is_regular_file()) continue;
        std::string rel = fs::relative(e.path(), root).generic_string();
        if (rel.find("/tests/") != std::string::npos) continue;
        std::string ext = e.path().extension().string();
        if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".mm") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        f(rel, text.str());
    }
}

} // namespace

TEST(IncludeRules, CheckerRecognisesEachKindOfInclude) {
    struct Case {
        const char* deliverable;
        const char* line;
        bool allowed;
    };
    const Case cases[] = {
        {"store", "#include <vector>", true},
        {"store", "#include <cstdint>", true},
        {"store", "#include \"platform/graphics/UIColor.h\"", true},
        {"store", "#include <cairo.h>", false},
        {"store", "#include <nlohmann/json.hpp>", false},
        {"store", "#include <unistd.h>", false},
        {"extension", "#include \"store/ColorValues.h\"", true},
        {"extension", "#include \"extension/Hooks.h\"", true},
        {"extension", "#include \"app/shell/mainView.h\"", false},
        {"app", "#include \"extension/Hooks.h\"", false},
        {"app", "  #  include \"app/pages/bannerView.h\"", true},
        {"store", "#include \"../platform/x.h\"", false},
        {"store", "#include <gtest/gtest.h>", false},
        {"store", "#include \"platform/foundation/NSFileManager.h\"", true},
        {"extension", "#include \"platform/foundation/NSFileManager.h\"", false},
        {"app", "#include \"platform/foundation/NSFileManager.h\"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(violations(c.deliverable, c.deliverable, c.line).empty(), c.allowed) << c.deliverable << ": " << c.line;
}

TEST(IncludeRules, SystemCodeIncludesOnlyWhatItMay) {
    fs::path root = PARLUME_SOURCE_DIR;
    size_t files = 0;
    for (const char* top : {"store", "extension", "app"})
        forEachSource(root, top, [&](const std::string& rel, const std::string& text) {
            std::string relDir = fs::path(rel).parent_path().generic_string();
            for (const std::string& bad : violations(deliverableOf(rel), relDir, text, root))
                ADD_FAILURE() << rel << " includes " << bad;
            ++files;
        });
    RecordProperty("files", static_cast<int>(files));
}

// Pictures of the preference folder come from the store too: the deliverables never
// load an image by its path themselves.
TEST(IncludeRules, DeliverablesLoadNoPictureByPath) {
    for (const char* top : {"extension", "app"})
        forEachSource(PARLUME_SOURCE_DIR, top, [](const std::string& rel, const std::string& text) {
            if (text.find("imageWithContentsOfFile") != std::string::npos)
                ADD_FAILURE() << rel << " loads a picture by its path instead of through the store";
        });
}

TEST(IncludeRules, AppFoldersIncludeOnlyTheirOwnAndLowerLayers) {
    struct Case {
        const char* folder;
        const char* line;
        bool allowed;
    };
    const Case cases[] = {
        {"common", "#include \"app/common/MessageKeys.h\"", true},
        {"common", "#include \"app/pages/ButtonGroup.h\"", false},
        {"picker", "#include \"app/common/PageContract.h\"", true},
        {"picker", "#include \"app/shell/ShellState.h\"", false},
        {"picker", "#include \"app/pages/ButtonGroup.h\"", false},
        {"pages", "#include \"app/picker/ColorPicker.h\"", true},
        {"pages", "#include \"app/shell/mainView.h\"", false},
        {"shell", "  #  include \"app/pages/alertSoundView.h\"", true},
        {"shell", "#include \"app/other/X.h\"", false},
        {"shell", "#include \"platform/uikit/UIView.h\"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(appLayerViolations(c.folder, c.line).empty(), c.allowed) << c.folder << ": " << c.line;

    forEachSource(PARLUME_SOURCE_DIR, "app", [](const std::string& rel, const std::string& text) {
        for (const std::string& bad : appLayerViolations(appFolderOf(rel), text))
            ADD_FAILURE() << rel << " includes " << bad << ", which is not in its folder or a lower one";
    });
}

TEST(IncludeRules, PlatformFloorsIncludeOnlyTheirOwnAndLowerFloors) {
    struct Case {
        const char* floor;
        const char* line;
        bool allowed;
    };
    const Case cases[] = {
        {"objc", "#include \"platform/objc/Runtime.h\"", true},
        {"foundation", "#include \"platform/graphics/UIImage.h\"", false},
        {"uikit", "#include \"platform/graphics/Canvas.h\"", true},
        {"uikit", "#include \"platform/webkit/UIWebView.h\"", false},
        {"webkit", "  #  include \"platform/uikit/UIScrollView.h\"", true},
        {"webkit", "#include \"platform/springboard/SpringBoard.h\"", false},
        {"springboard", "#include \"platform/webkit/WebDocument.h\"", true},
        {"springboard", "#include \"platform/other/X.h\"", false},
        {"graphics", "#include \"Canvas.h\"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layerViolations("platform", kPlatformFloors, c.floor, c.line).empty(), c.allowed) << c.floor << ": " << c.line;

    forEachSource(PARLUME_SOURCE_DIR, "platform", [](const std::string& rel, const std::string& text) {
        for (const std::string& bad : layerViolations("platform", kPlatformFloors, folderOf("platform", rel), text))
            ADD_FAILURE() << rel << " includes " << bad << ", which is not its own floor or a lower one";
    });
}
