#include "platform/substrate/Substrate.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/tests/DeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace objc;
namespace fs = std::filesystem;

namespace {

class Greeter : public NSObject {
    OBJC_CLASS_DECLARE(Greeter)
public:
    long greet(long n) { return n + 1; }
};
void Greeter::registerMethods(ClassBuilder<Greeter>& b) { b.method<&Greeter::greet>("greet:"); }
OBJC_CLASS_DEFINE(Greeter, NSObject)

IMP g_previous;
// Calls through g_previous, so the hook must have filled that in before a message arrives here.
// The factor shows that both implementations ran: greet: with 1 gives 1 + 1 = 2, then 200.
long hooked(Object* self, SEL cmd, long n) { return callImp<long>(g_previous, self, cmd, n) * 100; }

// The body becomes the contents of the Filter dictionary, so a case writes only the keys that
// differ; an empty body gives a Filter with no criteria.
std::string filter(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Filter</key><dict>" + body +
           "</dict></dict></plist>\n";
}

// The temporary stream closes at the end of the statement, so the loader can read the whole text
// straight afterwards. An existing file is replaced.
void write(const fs::path& p, const std::string& s) { std::ofstream(p) << s; }

} // namespace

TEST(Substrate, HookRunsReplacementAndPreviousBehavesAsBefore) {
    auto g = make<Greeter>();
    EXPECT_EQ(send<long>(g, "greet:"_sel, 1L), 2);
    // Made before the hook and given no greet: of its own, so the later call shows that an already
    // existing subclass picks up the change.
    Class* sub = objc_allocateClassPair(Greeter::classObject(), "LoudGreeter");
    Strong<Object> loud = class_createInstance(sub);
    MSHookMessageEx(Greeter::classObject(), sel("greet:"), imp(&hooked), &g_previous);
    EXPECT_EQ(send<long>(g, "greet:"_sel, 1L), 200);
    EXPECT_EQ(send<long>(loud, "greet:"_sel, 2L), 300); // subclasses see it at once
    // Calling the saved pointer directly bypasses the replacement, hence 2 and not 200.
    EXPECT_EQ(callImp<long>(g_previous, g, sel("greet:"), 1L), 2);
    IMP none{};
    // With no implementation to displace, previous is expected to come back empty, which tells a
    // caller there is nothing to chain to.
    MSHookMessageEx(Greeter::classObject(), sel("noSuchMethod"), imp(&hooked), &none);
    EXPECT_FALSE(none);
}

TEST(Substrate, FilterSelectsByBundleOrExecutable) {
    substrate::ProcessIdentity sb{"SpringBoard", "com.apple.springboard"};
    auto bytes = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
    struct Case {
        std::string plist;
        bool selects;
    };
    const Case cases[] = {
        {filter("<key>Bundles</key><array><string>com.apple.springboard</string></array>"), true},
        {filter("<key>Executables</key><array><string>SpringBoard</string></array>"), true},
        {filter("<key>Bundles</key><array><string>com.apple.mobilesafari</string></array>"), false},
        {filter("<key>Bundles</key><string>com.apple.springboard</string>"), false},
        {filter(""), false},
        {"not a property list", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(substrate::filterSelects(bytes(c.plist), sb), c.selects) << c.plist;
}

TEST(Substrate, LoaderOpensExactlyTheSelectedLibraries) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("substrate-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path libs = fs::path(PARLUME_BUILD_DIR) / "testlibs";
    // The loader looks for a library beside its filter under the same base name, so each copy must
    // sit in this folder.
    fs::copy_file(libs / "TestLibA.dylib", dir / "TestLibA.dylib", fs::copy_options::overwrite_existing);
    fs::copy_file(libs / "TestLibB.dylib", dir / "TestLibB.dylib", fs::copy_options::overwrite_existing);
    fs::copy_file(libs / "TestLibC.dylib", dir / "TestLibC.dylib", fs::copy_options::overwrite_existing);
    write(dir / "TestLibA.plist", filter("<key>Bundles</key><array><string>com.apple.springboard</string></array>"));
    write(dir / "TestLibB.plist", filter("<key>Bundles</key><array><string>com.apple.Preferences</string></array>"));
    write(dir / "TestLibC.plist", filter("<key>Executables</key><array><string>SpringBoard</string></array>"));
    // Ends inside an open key, so it cannot parse. It sorts before the other filters, which must
    // still be processed after it.
    write(dir / "Broken.plist", "<plist><dict><key>");
    // Selects the process, but no Missing.dylib exists, so the failure comes after the filter has
    // passed.
    write(dir / "Missing.plist", filter("<key>Executables</key><array><string>SpringBoard</string></array>"));
    // The libraries append to this variable, so a value left from earlier would break the exact
    // comparison below.
    unsetenv("PARLUME_TESTLIB_LOADED");
    testing::internal::CaptureStderr();
    auto opened = substrate::loadLibraries(dir.string(), {"SpringBoard", "com.apple.springboard"});
    std::string err = testing::internal::GetCapturedStderr();
    // ASSERT ends the test here if the loads failed; otherwise the next line could build a string
    // from a null getenv result.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(std::string(std::getenv("PARLUME_TESTLIB_LOADED")), "TestLibA,TestLibC");
    EXPECT_NE(err.find("Broken.plist"), std::string::npos);
    EXPECT_NE(err.find("Missing.dylib"), std::string::npos);
    EXPECT_NE(err.find("substrate: loaded " + (dir / "TestLibA.dylib").string() + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("substrate: " + (dir / "TestLibB.plist").string() + " does not select SpringBoard\n"), std::string::npos);
    // Five filters give five lines: A and C loaded, B not selected, Broken and Missing skipped.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 5) << err;
    EXPECT_TRUE(substrate::loadLibraries((dir / "absent").string(), {"SpringBoard", ""}).empty());
    fs::remove_all(dir);
}

// In a device, the folder and its files are what the device has there: a folder, a
// filter or a library linked out of the device root loads nothing.
class SubstrateDevice : public DeviceTest {};
TEST_F(SubstrateDevice, LoaderOpensNothingLinkedOutOfTheDevice) {
    const fs::path outside = root_ + "-outside";
    const fs::path libs = fs::path(PARLUME_BUILD_DIR) / "testlibs";
    const std::string selecting = filter("<key>Executables</key><array><string>SpringBoard</string></array>");
    fs::create_directories(outside);
    for (const char* lib : {"TestLibA", "TestLibB", "TestLibC"}) {
        fs::copy_file(libs / (std::string(lib) + ".dylib"), outside / (std::string(lib) + ".dylib"));
        write(outside / (std::string(lib) + ".plist"), selecting);
    }
    const std::string folder = host("/Library/MobileSubstrate/DynamicLibraries");
    const substrate::ProcessIdentity sb{"SpringBoard", "com.apple.springboard"};
    fs::create_directories(fs::path(folder).parent_path());
    fs::create_directory_symlink(outside, folder);
    unsetenv("PARLUME_TESTLIB_LOADED");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(substrate::loadLibraries(folder, sb).empty());
    testing::internal::GetCapturedStderr();

    // A folder of its own: a library linked out is skipped, a filter linked out selects
    // nothing, and a library linked inside the device loads from where the link leads.
    fs::remove(folder);
    fs::create_directories(folder);
    write(fs::path(folder) / "TestLibA.plist", selecting);
    fs::create_symlink(outside / "TestLibA.dylib", fs::path(folder) / "TestLibA.dylib");
    fs::create_symlink(outside / "TestLibB.plist", fs::path(folder) / "TestLibB.plist");
    fs::copy_file(libs / "TestLibB.dylib", fs::path(folder) / "TestLibB.dylib");
    fs::create_directories(host("/opt"));
    fs::copy_file(libs / "TestLibC.dylib", host("/opt/TestLibC.dylib"));
    write(fs::path(folder) / "TestLibC.plist", selecting);
    fs::create_symlink("/opt/TestLibC.dylib", fs::path(folder) / "TestLibC.dylib");
    testing::internal::CaptureStderr();
    std::vector<std::string> opened = substrate::loadLibraries(folder, sb);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, std::vector<std::string>{folder + "/TestLibC.dylib"}) << err;
    EXPECT_EQ(std::string(std::getenv("PARLUME_TESTLIB_LOADED") ? std::getenv("PARLUME_TESTLIB_LOADED") : ""), "TestLibC");
    EXPECT_NE(err.find("TestLibA.dylib: it leads nowhere inside the device"), std::string::npos) << err;
    EXPECT_NE(err.find("TestLibB.plist"), std::string::npos) << err;
    fs::remove_all(outside);
}

// A filter file above the text limit is skipped unread, however it is padded,
// and a sparse terabyte in the folder neither stalls nor exhausts the loader.
TEST(Substrate, LoaderSkipsOversizedFilters) {
    fs::path dir = fs::temp_directory_path() / ("substrate-big-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path libs = fs::path(PARLUME_BUILD_DIR) / "testlibs";
    fs::copy_file(libs / "TestLibB.dylib", dir / "TestLibB.dylib", fs::copy_options::overwrite_existing);
    std::string selecting = filter("<key>Executables</key><array><string>SpringBoard</string></array>");
    // Newlines bring the file to exactly one byte over the limit. The filter text in front is
    // whole and would select, so size alone can cause the skip.
    write(dir / "TestLibB.plist", selecting + std::string(fileio::maxTextFileBytes() + 1 - selecting.size(), '\n'));
    write(dir / "Tera.plist", "");
    // The shift is done in uintmax_t because 40 is more than the width of an int. Resizing sets
    // the length without writing the data.
    fs::resize_file(dir / "Tera.plist", uintmax_t{1} << 40);
    testing::internal::CaptureStderr();
    auto opened = substrate::loadLibraries(dir.string(), {"SpringBoard", "com.apple.springboard"});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(opened.empty());
    EXPECT_NE(err.find("TestLibB.plist"), std::string::npos) << err;
    EXPECT_NE(err.find("Tera.plist"), std::string::npos) << err;
    // The same filter within the limit selects.
    write(dir / "TestLibB.plist", selecting);
    fs::remove(dir / "Tera.plist");
    EXPECT_EQ(substrate::loadLibraries(dir.string(), {"SpringBoard", "com.apple.springboard"}).size(), 1u);
    fs::remove_all(dir);
}
