#include "DeviceFixture.h"

#include "platform/foundation/Download.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/MobileGestalt.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/Process.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/URLLoader.h"
#include "tests/support/LoopbackServer.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <plist/plist.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using objc::Object;
using objc::Strong;
using testsupport::LoopbackServer;

namespace {

// The length is passed along with the pointer, so the parser gets the bytes as they are, invalid
// UTF-8 included.
Strong<Object> json(const std::string& text) {
    return NSJSONSerialization::JSONObjectWithData(NSData::dataWithBytes(text.data(), text.size()));
}

TEST(JSONTest, BuildsThePlatformContainers) {
    auto feed = objc::cast<NSArray>(json(
        R"([{"title":"Hello","message":"World \u263a"},{"title":"n","message":null,"n":-3,"x":2.5,"b":true,"big":18446744073709551615}])"));
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->count(), 2u);
    auto first = objc::cast<NSDictionary>(feed->objectAtIndex(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->stringForKey("title")->str(), "Hello");
    EXPECT_EQ(first->stringForKey("message")->str(), "World \xe2\x98\xba");
    auto second = objc::cast<NSMutableDictionary>(feed->objectAtIndex(1));
    ASSERT_TRUE(second) << "containers are mutable";
    EXPECT_EQ(second->objectForKey("message").get(), static_cast<Object*>(NSNull::null()));
    auto n = objc::cast<NSNumber>(second->objectForKey("n"));
    EXPECT_EQ(n->kind(), NSNumber::Kind::Integer);
    EXPECT_EQ(n->longValue(), -3);
    EXPECT_DOUBLE_EQ(objc::cast<NSNumber>(second->objectForKey("x"))->doubleValue(), 2.5);
    EXPECT_EQ(objc::cast<NSNumber>(second->objectForKey("b"))->kind(), NSNumber::Kind::Bool);
    EXPECT_EQ(objc::cast<NSNumber>(second->objectForKey("big"))->unsignedLongValue(), 18446744073709551615ul);
    EXPECT_FALSE(feed->objectAtIndex(2));
    EXPECT_FALSE(second->objectForKey("absent"));
    EXPECT_EQ(objc::cast<NSDictionary>(json(R"({"k":1,"k":2})"))->count(), 1u);
    EXPECT_EQ(objc::cast<NSString>(json(R"("just text")"))->str(), "just text");
}

TEST(JSONTest, TextThatIsNotJSONGivesNothing) {
    for (const std::string& bad :
         std::vector<std::string>{"", "   ", "<html>not json</html>", "[1,2", "{\"a\":}", "[1] trailing", "{'single':1}", "[01]",
                                  "\"\xff\xfe\"", "[1,]", "nul", "\x00\x01", std::string(600, '[') + std::string(600, ']')})
        EXPECT_FALSE(json(bad)) << bad.substr(0, 40);
    EXPECT_FALSE(NSJSONSerialization::JSONObjectWithData(nullptr));
    // Deep but within the limit is fine.
    EXPECT_TRUE(json(std::string(500, '[') + std::string(500, ']')));
}

std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Reads one document in both encodings. The binary form is made from the XML by libplist itself,
// so the two must give the same values.
TEST(PropertyListTest, ReadsXMLAndBinary) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleName</key><string>Mail</string>
<key>Count</key><integer>-7</integer>
<key>Ratio</key><real>0.5</real>
<key>On</key><true/>
<key>Blob</key><data>AAEC</data>
<key>List</key><array><string>a</string><string>b</string></array>
</dict></plist>)";
    auto d = objc::cast<NSDictionary>(propertyListFromBytes(bytesOf(xml)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->stringForKey("CFBundleName")->str(), "Mail");
    EXPECT_EQ(objc::cast<NSNumber>(d->objectForKey("Count"))->longValue(), -7);
    EXPECT_DOUBLE_EQ(objc::cast<NSNumber>(d->objectForKey("Ratio"))->doubleValue(), 0.5);
    EXPECT_TRUE(objc::cast<NSNumber>(d->objectForKey("On"))->boolValue());
    // The data element is base64, and its four characters stand for the three bytes 0, 1 and 2.
    EXPECT_EQ(objc::cast<NSData>(d->objectForKey("Blob"))->bytes(), (std::vector<unsigned char>{0, 1, 2}));
    EXPECT_EQ(objc::cast<NSArray>(d->objectForKey("List"))->count(), 2u);

    // The same through the binary form.
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    ASSERT_TRUE(root);
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(root, &bin, &len);
    plist_free(root);
    auto b = objc::cast<NSDictionary>(propertyListFromBytes({reinterpret_cast<unsigned char*>(bin), len}));
    // Freed after the parse, since the argument above is made from this buffer's pointer and
    // length. plist_to_bin leaves the buffer to its caller.
    free(bin);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->stringForKey("CFBundleName")->str(), "Mail");
    EXPECT_EQ(objc::cast<NSNumber>(b->objectForKey("Count"))->longValue(), -7);
}

// Binary property list of n nested one-element arrays.
std::vector<unsigned char> nestedBinary(uint32_t n, bool cycle = false) {
    std::vector<unsigned char> out = bytesOf("bplist00");
    std::vector<uint32_t> offsets;
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
    };
    auto be64 = [&](uint64_t v) {
        for (int s = 56; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
    };
    for (uint32_t i = 0; i + 1 < n; ++i) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.push_back(0xA1);
        be32(i + 1);
    }
    offsets.push_back(static_cast<uint32_t>(out.size()));
    if (cycle) {
        out.push_back(0xA1);
        be32(0);
    } else out.push_back(0xA0);
    uint64_t table = out.size();
    for (uint32_t o : offsets) be32(o);
    for (int i = 0; i < 6; ++i) out.push_back(0);
    out.push_back(4);
    out.push_back(4);
    be64(n);
    be64(0);
    be64(table);
    return out;
}

// Written text reads back as written, but for the control characters XML cannot carry.
TEST(PropertyListTest, WrittenTextReadsBack) {
    const std::string text = "Tom & Jerry <b>\tone\ntwo\x01\x1f\x7f caf\xc3\xa9";
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>" +
                            propertyListXMLText("a<&>b") + "</key><string>" + propertyListXMLText(text) +
                            "</string></dict></plist>";
    auto d = objc::cast<NSDictionary>(propertyListFromBytes(bytesOf(xml)));
    ASSERT_TRUE(d) << xml;
    ASSERT_TRUE(d->stringForKey("a<&>b"));
    EXPECT_EQ(d->stringForKey("a<&>b")->str(), "Tom & Jerry <b>\tone\ntwo\x7f caf\xc3\xa9");
}

TEST(PropertyListTest, HostileInputIsRefusedNotCrashed) {
    EXPECT_TRUE(propertyListFromBytes(nestedBinary(50)));
    EXPECT_FALSE(propertyListFromBytes(nestedBinary(200000))) << "deep binary nesting";
    EXPECT_FALSE(propertyListFromBytes(nestedBinary(10, true))) << "a cycle";
    std::string deepXml = "<plist version=\"1.0\">";
    for (int i = 0; i < 200000; ++i) deepXml += "<array>";
    EXPECT_FALSE(propertyListFromBytes(bytesOf(deepXml)));
    // libplist aborts on a string holding NUL; such input is refused before it.
    EXPECT_FALSE(propertyListFromBytes(bytesOf(std::string("<plist><string>a\0b</string></plist>", 34))));
    EXPECT_FALSE(propertyListFromBytes(bytesOf("<plist><dict><key>a&#x00;</key><true/></dict></plist>")));
    std::vector<unsigned char> nulString = bytesOf("bplist00");
    for (unsigned char c : {0x52, 0x00, 0x61, 8}) nulString.push_back(c); // "\0a", then its offset
    for (unsigned char c : {0, 0, 0, 0, 0, 0, 1, 1}) nulString.push_back(c);
    for (int i = 0; i < 7; ++i) nulString.push_back(0);
    nulString.push_back(1);                             // one object
    for (int i = 0; i < 8; ++i) nulString.push_back(0); // top object 0
    for (int i = 0; i < 7; ++i) nulString.push_back(0);
    nulString.push_back(11); // offset table at byte 11
    EXPECT_FALSE(propertyListFromBytes(nulString));
    nulString[9] = 'b';
    auto clean = objc::cast<NSString>(propertyListFromBytes(nulString));
    ASSERT_TRUE(clean) << "the same layout without the NUL parses";
    EXPECT_EQ(clean->str(), "ba");
    for (const std::string& bad :
         {std::string(""), std::string("bplist00"), std::string("<plist><dict><key>a</key></plist>"), std::string("garbage")})
        EXPECT_FALSE(objc::cast<NSDictionary>(propertyListFromBytes(bytesOf(bad)))) << bad;
}

// A gettext catalogue file with the given pairs (sorted by key, as the format wants).
std::string moFile(std::vector<std::pair<std::string, std::string>> pairs) {
    std::sort(pairs.begin(), pairs.end());
    uint32_t n = static_cast<uint32_t>(pairs.size());
    std::string out;
    auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    uint32_t origTable = 28, transTable = origTable + 8 * n, strings = transTable + 8 * n;
    u32(0x950412de);
    u32(0);
    u32(n);
    u32(origTable);
    u32(transTable);
    u32(0);
    u32(strings);
    std::string blob;
    std::vector<std::pair<uint32_t, uint32_t>> orig, trans;
    for (auto& [k, v] : pairs) {
        orig.push_back({uint32_t(k.size()), strings + uint32_t(blob.size())});
        blob += k;
        blob += '\0';
    }
    for (auto& [k, v] : pairs) {
        trans.push_back({uint32_t(v.size()), strings + uint32_t(blob.size())});
        blob += v;
        blob += '\0';
    }
    for (auto& [l, o] : orig) {
        u32(l);
        u32(o);
    }
    for (auto& [l, o] : trans) {
        u32(l);
        u32(o);
    }
    return out + blob;
}

using BundleTest = DeviceTest;

TEST_F(BundleTest, FindsInstalledAppsByIdentifier) {
    auto info = [](const char* id, const char* name) {
        return std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>") + id +
               "</string><key>CFBundleName</key><string>" + name + "</string></dict></plist>";
    };
    put("/Applications/MobileMail.app/Info.plist", info("com.apple.mobilemail", "Mail"));
    put("/Applications/Broken.app/Info.plist", "not a plist");
    put("/Applications/Notes.app/Info.plist", info("com.apple.mobilenotes", "Notes"));
    put("/Applications/Notes.app/icon.png", "png");
    put("/Applications/NotAnApp/Info.plist", info("com.example.hidden", "Hidden"));

    auto mail = NSBundle::bundleWithIdentifier("com.apple.mobilemail");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->bundlePath(), host("/Applications/MobileMail.app"));
    auto name = objc::cast<NSString>(mail->objectForInfoDictionaryKey(kCFBundleNameKey));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->str(), "Mail");
    auto viaRuntime =
        objc::send<Strong<Object>>(mail, objc::sel("objectForInfoDictionaryKey:"), NSString::string("CFBundleName").get());
    EXPECT_EQ(objc::cast<NSString>(viaRuntime)->str(), "Mail");
    EXPECT_FALSE(mail->objectForInfoDictionaryKey("Missing"));

    auto notes = NSBundle::bundleWithIdentifier("com.apple.mobilenotes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->pathForResource("icon", "png"), host("/Applications/Notes.app/icon.png"));
    EXPECT_EQ(notes->pathForResource("icon.png", ""), host("/Applications/Notes.app/icon.png"));
    EXPECT_EQ(notes->pathForResource("missing", "png"), "");
    for (const char* id : {"com.example.hidden", "com.unknown", ""}) EXPECT_FALSE(NSBundle::bundleWithIdentifier(id)) << id;
    EXPECT_EQ(NSBundle::bundleWithPath(host("/Applications/Broken.app"))->infoDictionary()->count(), 0u);
    EXPECT_FALSE(NSBundle::bundleWithPath(host("/nope")));
}

// An installed app's Info.plist is parsed once and kept while the file is the one
// read; a file rewritten in place, one rewritten again within the timestamps'
// granule, one replaced and one removed are each seen at the next look.
TEST_F(BundleTest, InstalledAppsAreSeenAgainWhenTheirInfoChanges) {
    auto info = [](const char* id, const char* name) {
        return std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>") + id +
               "</string><key>CFBundleName</key><string>" + name + "</string></dict></plist>";
    };
    // Looks the bundle up anew on each call, so every check goes through the kept list and its
    // test for changes. A missing bundle and a missing name both read as "(none)".
    auto nameOf = [](const char* id) {
        auto b = NSBundle::bundleWithIdentifier(id);
        auto name = b ? objc::cast<NSString>(b->objectForInfoDictionaryKey(kCFBundleNameKey)) : nullptr;
        return name ? name->str() : std::string("(none)");
    };
    const std::string plist = "/Applications/Mail.app/Info.plist";
    put(plist, info("com.example.mail", "Mail"));
    // Lets the file age past the time in which it counts as fresh, so that the next look may keep
    // what it reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(nameOf("com.example.mail"), "Mail");
    // The second look is the one that can be answered from what the first one kept.
    EXPECT_EQ(nameOf("com.example.mail"), "Mail");
    // In place, the same size: the same inode, a new change time.
    { std::ofstream(host(plist), std::ios::binary | std::ios::trunc) << info("com.example.mail", "Mbil"); }
    EXPECT_EQ(nameOf("com.example.mail"), "Mbil");
    // Again at once: the change time may not move, but a file this fresh is not trusted.
    { std::ofstream(host(plist), std::ios::binary | std::ios::trunc) << info("com.example.mail", "Mzil"); }
    EXPECT_EQ(nameOf("com.example.mail"), "Mzil");
    // Replaced by a rename, with another identifier.
    put("/Applications/Mail.app/next.plist", info("com.example.post", "Post"));
    // The rename puts another file under the same path. The old identifier must vanish along with
    // the new one appearing.
    ASSERT_EQ(std::rename(host("/Applications/Mail.app/next.plist").c_str(), host(plist).c_str()), 0);
    EXPECT_EQ(nameOf("com.example.mail"), "(none)");
    EXPECT_EQ(nameOf("com.example.post"), "Post");
    ASSERT_EQ(std::remove(host(plist).c_str()), 0);
    EXPECT_EQ(nameOf("com.example.post"), "(none)");

    // The list of apps is kept too: an app installed or removed is seen at the next look.
    put(plist, info("com.example.mail", "Mail"));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(nameOf("com.example.mail"), "Mail");
    EXPECT_EQ(nameOf("com.example.notes"), "(none)");
    put("/Applications/Notes.app/Info.plist", info("com.example.notes", "Notes"));
    EXPECT_EQ(nameOf("com.example.notes"), "Notes");
    std::filesystem::remove_all(host("/Applications/Mail.app"));
    EXPECT_EQ(nameOf("com.example.mail"), "(none)");
    EXPECT_EQ(nameOf("com.example.notes"), "Notes");
}

// Property lists, bundles' Info.plist among them, above the text limit read as nothing.
TEST_F(BundleTest, OversizedPropertyListsReadAsNothing) {
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                             "<string>com.example.padded</string></dict></plist>";
    // Spaces after the closing tag do not change the document, so the two files differ in size
    // alone: one has exactly the limit, the other one byte more. The limit itself is still
    // allowed.
    const size_t limit = fileio::maxTextFileBytes();
    put("/Applications/Fits.app/Info.plist", head + std::string(limit - head.size(), ' '));
    put("/Applications/Padded.app/Info.plist", head + std::string(limit - head.size() + 1, ' '));
    EXPECT_EQ(NSBundle::bundleWithPath(host("/Applications/Fits.app"))->infoDictionary()->count(), 1u);
    EXPECT_EQ(NSBundle::bundleWithPath(host("/Applications/Padded.app"))->infoDictionary()->count(), 0u);
    EXPECT_TRUE(propertyListWithContentsOfFile("/Applications/Fits.app/Info.plist"));
    EXPECT_FALSE(propertyListWithContentsOfFile("/Applications/Padded.app/Info.plist"));
    put("/Tera.plist", "");
    // Stretches the empty file to 2^40 bytes without writing them. The size has to be refused
    // before any attempt to read or allocate that much.
    ASSERT_EQ(truncate(host("/Tera.plist").c_str(), off_t{1} << 40), 0);
    EXPECT_FALSE(propertyListWithContentsOfFile("/Tera.plist"));
}

TEST_F(BundleTest, LocalisedStringsFallBackToTheKey) {
    put("/App.app/locale/en/LC_MESSAGES/Localizable.mo", moFile({{"ERROR_SAVING", "Could not save"}, {"OKAY", "OK"}}));
    put("/App.app/locale/en/LC_MESSAGES/Other.mo", moFile({{"OKAY", "Fine"}}));
    std::string savedLocale = setlocale(LC_ALL, nullptr);
    ASSERT_TRUE(setlocale(LC_ALL, "C.UTF-8"));
    setenv("LANGUAGE", "en", 1);
    NSBundle::setMainBundlePath(host("/App.app"));
    NSBundle* b = NSBundle::mainBundle();
    EXPECT_EQ(b->bundlePath(), host("/App.app"));
    EXPECT_EQ(b->localizedStringForKey("ERROR_SAVING", "", ""), "Could not save");
    EXPECT_EQ(b->localizedStringForKey("OKAY", "", ""), "OK");
    EXPECT_EQ(b->localizedStringForKey("OKAY", "", "Other"), "Fine");
    EXPECT_EQ(b->localizedStringForKey("NOT_THERE", "", ""), "NOT_THERE");
    EXPECT_EQ(b->localizedStringForKey("NOT_THERE", "Default", ""), "Default");
    auto viaRuntime =
        objc::send<Strong<Object>>(static_cast<Object*>(b), objc::sel("localizedStringForKey:value:table:"),
                                   NSString::string("OKAY").get(), NSString::string("").get(), static_cast<Object*>(nullptr));
    EXPECT_EQ(objc::cast<NSString>(viaRuntime)->str(), "OK");
    // Another bundle without catalogues gives the keys.
    put("/Bare.app/x", "");
    EXPECT_EQ(NSBundle::bundleWithPath(host("/Bare.app"))->localizedStringForKey("OKAY", "", ""), "OKAY");
    unsetenv("LANGUAGE");
    setlocale(LC_ALL, savedLocale.c_str());
}

// The download tests' server: a feed, a redirect to it, a chain of redirects to it
// (/hop/N takes N), a body declared too large, one that grows too large in chunks,
// and one that stalls halfway.
struct TinyServer : LoopbackServer {
    TinyServer()
        : LoopbackServer({{"/feed.json", {"", R"([{"title":"t","message":"m"}])"}},
                          {"/moved", {"", "", 302, "Location: /feed.json\r\n"}},
                          {"/big", {"", std::string(5000, 'x')}}},
                         [](const std::string& path, Reply& reply) {
                             if (path.rfind("/hop/", 0) == 0) {
                                 int left = std::atoi(path.c_str() + 5);
                                 std::string next = left > 1 ? "/hop/" + std::to_string(left - 1) : "/feed.json";
                                 reply.send("HTTP/1.1 302 Found\r\nLocation: " + next +
                                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                                 return true;
                             }
                             if (path == "/chunked-big") {
                                 reply.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
                                 for (int i = 0; i < 10; ++i) reply.send("3e8\r\n" + std::string(1000, 'y') + "\r\n");
                                 reply.send("0\r\n\r\n");
                                 return true;
                             }
                             if (path == "/stall") {
                                 reply.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly part");
                                 reply.waitForStop(3);
                                 return true;
                             }
                             return false;
                         }) {}
};

using DownloadTest = DeviceTest;

TEST_F(DownloadTest, DownloadsOverLoopback) {
    TinyServer server;
    auto body = NSData::dataWithContentsOfURL(server.url("/feed.json"));
    ASSERT_TRUE(body);
    auto feed = objc::cast<NSArray>(NSJSONSerialization::JSONObjectWithData(body));
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->count(), 1u);
    EXPECT_TRUE(NSData::dataWithContentsOfURL(NSURL::URLWithString(server.url("/moved")).get())) << "redirects are followed";
    EXPECT_FALSE(NSData::dataWithContentsOfURL(server.url("/missing"))) << "an HTTP error is a failure";

    download::Limits small{1, 4096};
    EXPECT_FALSE(download::fetch(server.url("/big"), small)) << "declared too large";
    EXPECT_FALSE(download::fetch(server.url("/chunked-big"), small)) << "grows too large";
    // The body is exactly 5000 bytes long, so this shows that a body equal to the limit is
    // accepted.
    EXPECT_TRUE(download::fetch(server.url("/big"), {5, 5000}));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(download::fetch(server.url("/stall"), small)) << "a stalled body times out";
    // A wide margin for slow machines: it shows that the fetch ends by itself, not how exact its
    // timeout is.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A download follows as many redirects as a web view's load does, and fails past them.
TEST_F(DownloadTest, RedirectsAreFollowedUpToTheWebLimit) {
    TinyServer server;
    long most = urlloader::defaultLimits().maxRedirects;
    EXPECT_TRUE(download::fetch(server.url("/hop/" + std::to_string(most)))) << most << " redirects";
    EXPECT_FALSE(download::fetch(server.url("/hop/" + std::to_string(most + 1)))) << most + 1 << " redirects";
}

// Each kind of failure gives null: a refused connection, text that is no URL, schemes that are not
// supported, a missing file and a null URL.
TEST_F(DownloadTest, FailuresGiveNothing) {
    // A port where nothing listens: bound, then closed.
    int port = LoopbackServer::refusedPort();
    EXPECT_FALSE(NSData::dataWithContentsOfURL("http://127.0.0.1:" + std::to_string(port) + "/feed.json"));
    for (const char* bad : {"", "not a url", "ftp://127.0.0.1/x", "gopher://x/", "file:///missing.json"})
        EXPECT_FALSE(NSData::dataWithContentsOfURL(bad)) << bad;
    // The cast chooses the NSURL overload; a bare nullptr would not say which one is meant.
    EXPECT_FALSE(NSData::dataWithContentsOfURL(static_cast<const NSURL*>(nullptr)));
}

TEST_F(DownloadTest, FileURLsAreDevicePaths) {
    put("/var/feed.json", "[]");
    // Opening a FIFO for reading blocks until someone writes, so the loader has to refuse it by
    // its kind; otherwise this test would hang.
    ASSERT_EQ(mkfifo(host("/var/fifo").c_str(), 0644), 0);
    auto d = NSData::dataWithContentsOfURL("file:///var/feed.json");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->length(), 2u);
    EXPECT_TRUE(NSData::dataWithContentsOfURL(NSURL::fileURLWithPath("/var/feed.json").get()));
    EXPECT_FALSE(NSData::dataWithContentsOfURL("file:///var/fifo"));
    EXPECT_FALSE(NSData::dataWithContentsOfURL("file:///var"));
}

using ProcessTest = DeviceTest;

TEST_F(ProcessTest, SpawnsTheDevicesOwnProgram) {
    // The script writes its arguments and an environment variable next to itself and exits with 3,
    // which makes the arguments, the inherited environment and the exit status all visible. "$@"
    // leaves out the program's name, so "killall" is not in the output.
    put("/usr/bin/killall", "#!/bin/sh\necho \"$@ $PARLUME_SPAWN_PROBE\" > \"$0.args\"\nexit 3\n");
    ASSERT_EQ(chmod(host("/usr/bin/killall").c_str(), 0755), 0);
    setenv("PARLUME_SPAWN_PROBE", "inherited", 1);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn_device(&pid, "/usr/bin/killall", {"killall", "SpringBoard"}), 0);
    int status = 0;
    // Waiting first also makes sure that the script has finished writing the file read below.
    ASSERT_EQ(waitpid_device(pid, &status), 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(slurp("/usr/bin/killall.args"), "SpringBoard inherited\n");
    unsetenv("PARLUME_SPAWN_PROBE");

    // Errors come back as the function's result, as with posix_spawn, and not through errno. An
    // empty argument list is refused although the program exists.
    EXPECT_EQ(posix_spawn_device(&pid, "/usr/bin/missing", {"missing"}), ENOENT);
    EXPECT_EQ(posix_spawn_device(&pid, "/usr/bin/killall", {}), EINVAL);
    EXPECT_EQ(waitpid_device(pid, &status), ECHILD) << "already reaped";
}

TEST(ProcessCredentials, OwnIdsAreTakenAndImpossibleOnesRefused) {
    // A process may always take its own ids; root (as the app is on the phone) any.
    EXPECT_EQ(setuid_process(getuid()), 0);
    EXPECT_EQ(setgid_process(getgid()), 0);
    EXPECT_EQ(setuid_process(static_cast<uid_t>(-1)), EINVAL);
    EXPECT_EQ(setgid_process(static_cast<gid_t>(-1)), EINVAL);
    if (getuid() != 0) { EXPECT_EQ(setuid_process(0), EPERM); }
}

using GestaltTest = DeviceTest;

TEST_F(GestaltTest, ComputerNameIsTheDevicesSettingElseTheHostName) {
    char hostName[256] = {};
    // One byte less than the buffer is offered and the buffer starts zeroed, so the name ends in a
    // NUL even if it is cut.
    gethostname(hostName, sizeof hostName - 1);
    auto name = MGCopyAnswer("ComputerName");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->str(), hostName);
    // Written after the first answer, so the next call has to look at the file again. The closing
    // newline must not become part of the name, while the UTF-8 apostrophe must come through
    // unchanged.
    put(std::string(kComputerNameDevicePath), "Ana\xe2\x80\x99s phone\n");
    EXPECT_EQ(MGCopyAnswer("ComputerName")->str(), "Ana\xe2\x80\x99s phone");
    put(std::string(kComputerNameDevicePath), "\n");
    EXPECT_EQ(MGCopyAnswer("ComputerName")->str(), hostName) << "an empty setting";
    // An unknown question gives null and not an empty string.
    EXPECT_FALSE(MGCopyAnswer("UnknownQuestion"));
}

} // namespace
