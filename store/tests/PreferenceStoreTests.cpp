#include "store/PreferenceStore.h"
#include "store/StyleDecisions.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/tests/DeviceFixture.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSData.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

using namespace store;
namespace fs = std::filesystem;

namespace {

// A fresh device root for each test, removed afterwards, and the store over it.
class StoreTest : public DeviceTest {
protected:
    PreferenceStore store_;
};

// Counts the presence tests that reach the file system.
class CountingStore : public PreferenceStore {
public:
    // Overrides the virtual test that the style decisions call, so each question is counted before
    // the real store answers it.
    bool isPresent(std::string_view path) const override {
        ++tests;
        return PreferenceStore::isPresent(path);
    }
    // Mutable because isPresent is const; the test sets it to zero just before the call it
    // measures.
    mutable int tests = 0;
};

} // namespace

TEST(PreferenceFiles, EighteenDistinctFilesDirectlyInTheFolder) {
    std::set<std::string_view> names;
    for (const PreferenceFile& f : kPreferenceFiles) {
        std::string_view path = f.path;
        EXPECT_EQ(path.substr(0, std::string_view(kDirectory).size()), kDirectory);
        // With the folder prefix cut off, what remains must equal the bare file name, so
        // kDirectory ends in a slash and no file sits in a subfolder.
        EXPECT_EQ(path.substr(std::string_view(kDirectory).size()), fileName(path));
        names.insert(fileName(path));
        std::string_view ext = f.kind == FileKind::Picture ? ".png" : ".txt";
        EXPECT_EQ(path.substr(path.size() - 4), ext) << path;
    }
    EXPECT_EQ(names.size(), 18u);
    EXPECT_STREQ(kBannerColour, "/var/mobile/Library/Preferences/Parlume/BannerColour.txt");
    EXPECT_STREQ(kLockScreenUnicornEffect, "/var/mobile/Library/Preferences/Parlume/LockScreenUnicornEffect.txt");
}

TEST_F(StoreTest, PresenceIsAnyEntryAtThePath) {
    EXPECT_FALSE(store_.isPresent(kBannerAutoColor));
    put(kBannerAutoColor, "");
    EXPECT_TRUE(store_.isPresent(kBannerAutoColor)); // empty marker is on
    put(kUnicornEffect, "\xff damaged");
    EXPECT_TRUE(store_.isPresent(kUnicornEffect));
    fs::create_directory(host(kBannerImage));
    EXPECT_TRUE(store_.isPresent(kBannerImage));
    // A dangling link is an entry: the switch is on though nothing can be read.
    fs::create_symlink(fs::path(root_) / "nowhere", host(kSpeechToggle));
    EXPECT_TRUE(store_.isPresent(kSpeechToggle));
    EXPECT_TRUE(store_.remove(kBannerAutoColor));
    EXPECT_FALSE(store_.isPresent(kBannerAutoColor));
}

TEST_F(StoreTest, ReadersGiveTheTextReadOrTheirDefault) {
    struct Reader {
        const char* name;
        std::function<std::string()> read;
        const char* path;
        const char* fallback;
    };
    const Reader readers[] = {
        {"banner colour", [&] { return store_.grabColor(Surface::Banner); }, kBannerColour, "fff000"},
        {"banner alpha", [&] { return store_.grabAlpha(Surface::Banner); }, kBannerColourAlpha, "1.0"},
        {"banner text", [&] { return store_.grabTextColor(Surface::Banner); }, kBannerTextColour, "FFFFFF"},
        {"app banner text", [&] { return store_.appGrabTextColor(Surface::Banner); }, kBannerTextColour, "fff000"},
        {"lock colour", [&] { return store_.grabColor(Surface::LockScreen); }, kLockScreenColour, "fff000"},
        {"lock alpha", [&] { return store_.grabAlpha(Surface::LockScreen); }, kLockScreenColourAlpha, "1.0"},
        {"lock text", [&] { return store_.grabTextColor(Surface::LockScreen); }, kLockScreenTextColour, "FFFFFF"},
        {"app lock text", [&] { return store_.appGrabTextColor(Surface::LockScreen); }, kLockScreenTextColour, "fff000"},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        fs::remove_all(host(kDirectory));
        EXPECT_EQ(r.read(), r.fallback); // no folder at all
        put(r.path, "0a0B0c\n");
        EXPECT_EQ(r.read(), "0a0B0c\n"); // the whole file, newline and all
        put(r.path, "");
        EXPECT_EQ(r.read(), ""); // an empty read is still a read
        put(r.path, "caf\xc3\xa9");
        EXPECT_EQ(r.read(), r.fallback); // not ASCII: unreadable
        fs::remove(host(r.path));
        fs::create_directory(host(r.path));
        EXPECT_EQ(r.read(), r.fallback); // a folder is no file
        fs::remove(host(r.path));
        put(r.path, std::string(fileio::maxTextFileBytes(), '0'));
        EXPECT_EQ(r.read().size(), fileio::maxTextFileBytes()); // at the limit: read
        for (uintmax_t size : {uintmax_t(fileio::maxTextFileBytes()) + 1, uintmax_t{200} << 20, uintmax_t{1} << 40}) {
            fs::resize_file(host(r.path), size);     // sparse beyond what was written
            EXPECT_EQ(r.read(), r.fallback) << size; // too large: reads as nothing
        }
    }
}

TEST_F(StoreTest, TemplateReadersTestForTheFileFirst) {
    std::vector<std::string> keys;
    auto localized = [&](std::string_view key) {
        keys.emplace_back(key);
        return std::string("Localised @Title");
    };

    EXPECT_EQ(store_.customMessage(), "New @Title notification from: @Producer, @Preview.");
    EXPECT_EQ(store_.grabSpeakMessageText(localized), "Localised @Title");
    EXPECT_EQ(keys, std::vector<std::string>{"ALERT_MESSAGE_DEFAULT"});

    put(kSpeechText, "@Producer says @Preview");
    EXPECT_EQ(store_.customMessage(), "@Producer says @Preview");
    EXPECT_EQ(store_.grabSpeakMessageText(localized), "@Producer says @Preview");

    put(kSpeechText, "\xe2\x98\xb9");
    EXPECT_EQ(store_.customMessage(), std::nullopt);       // present but unreadable: nothing to speak
    EXPECT_EQ(store_.grabSpeakMessageText(localized), ""); // and an empty field, not the default
    EXPECT_EQ(keys.size(), 1u);

    put(kSpeechText, "");
    EXPECT_EQ(store_.customMessage(), "");
    EXPECT_EQ(store_.grabSpeakMessageText(localized), "");

    put(kSpeechText, "@Title");
    fs::resize_file(host(kSpeechText), uintmax_t{1} << 40);
    EXPECT_EQ(store_.customMessage(), std::nullopt); // a sparse terabyte: too large to read
    EXPECT_EQ(store_.grabSpeakMessageText(localized), "");
}

TEST_F(StoreTest, WritesAreAtomicAsciiAndNeedTheFolder) {
    EXPECT_FALSE(store_.writeText(kBannerColour, "fff000")); // no folder yet
    EXPECT_FALSE(store_.isPresent(kBannerColour));
    store_.createDirectory();
    store_.createDirectory(); // again: no harm
    EXPECT_TRUE(fs::is_directory(host(kDirectory)));

    EXPECT_TRUE(store_.writeText(kBannerColour, "fff000"));
    EXPECT_EQ(store_.readText(kBannerColour), "fff000");
    EXPECT_TRUE(store_.writeText(kSpeechText, "Hello @Title"));
    EXPECT_FALSE(store_.writeText(kSpeechText, "Caf\xc3\xa9 @Title")); // outside ASCII
    EXPECT_EQ(store_.readText(kSpeechText), "Hello @Title");
    EXPECT_EQ(fs::status(host(kSpeechText)).permissions() & fs::perms::others_read, fs::perms::others_read);
    // Nothing but the files themselves lands in the folder.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(host(kDirectory))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BannerColour.txt", "SpeechText.txt"}));
}

TEST_F(StoreTest, RemoveReportsFailureForAnAbsentFile) {
    store_.createDirectory();
    // The folder exists by now, so the false result comes from the missing file alone.
    EXPECT_FALSE(store_.remove(kNotificationGlow));
    ASSERT_TRUE(store_.writeText(kNotificationGlow, "Glow"));
    EXPECT_TRUE(store_.remove(kNotificationGlow));
    EXPECT_FALSE(store_.remove(kNotificationGlow));
}

TEST_F(StoreTest, PicturesRoundTripAsPng) {
    store_.createDirectory();
    std::vector<uint8_t> px;
    for (int i = 0; i < 6; ++i) px.insert(px.end(), {static_cast<uint8_t>(40 * i), 20, 200, 255});
    objc::Strong<UIImage> image = UIImage::imageWithPixels(3, 2, 1, px);
    ASSERT_TRUE(image);
    EXPECT_FALSE(store_.writePicture(kBannerImage, nullptr));
    EXPECT_FALSE(store_.isPresent(kBannerImage));
    ASSERT_TRUE(store_.writePicture(kBannerImage, image.get()));
    objc::Strong<UIImage> back = store_.readPicture(kBannerImage);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->pixelWidth(), 3);
    ASSERT_EQ(back->pixelHeight(), 2);
    EXPECT_TRUE(std::equal(px.begin(), px.end(), back->data()));

    put(kLockScreenImage, "not a picture");
    EXPECT_FALSE(store_.readPicture(kLockScreenImage));
    EXPECT_FALSE(store_.readPicture(kBannerColour));

    // Past the decoder's byte limit a picture reads as nothing, even one that
    // would decode; a sparse terabyte is refused unread.
    fs::copy_file(host(kBannerImage), host(kLockScreenImage), fs::copy_options::overwrite_existing);
    fs::resize_file(host(kLockScreenImage), graphics::maxBytes());
    EXPECT_TRUE(store_.readPicture(kLockScreenImage)) << "at the limit, trailing zeros after the picture";
    fs::resize_file(host(kLockScreenImage), graphics::maxBytes() + 1);
    EXPECT_FALSE(store_.readPicture(kLockScreenImage));
    fs::resize_file(host(kLockScreenImage), uintmax_t{1} << 40);
    EXPECT_FALSE(store_.readPicture(kLockScreenImage));
}

TEST_F(StoreTest, EachSurfaceReadsItsOwnPicture) {
    EXPECT_STREQ(picturePath(Surface::Banner), kBannerImage);
    EXPECT_STREQ(picturePath(Surface::LockScreen), kLockScreenImage);
    store_.createDirectory();
    EXPECT_FALSE(store_.picture(Surface::Banner));
    auto solid = [](uint8_t r, uint8_t b) {
        std::vector<uint8_t> px;
        for (int i = 0; i < 4; ++i) px.insert(px.end(), {r, 0, b, 255});
        return UIImage::imageWithPixels(2, 2, 1, px);
    };
    ASSERT_TRUE(store_.writePicture(kBannerImage, solid(255, 0).get()));
    ASSERT_TRUE(store_.writePicture(kLockScreenImage, solid(0, 255).get()));
    objc::Strong<UIImage> banner = store_.picture(Surface::Banner), lock = store_.picture(Surface::LockScreen);
    ASSERT_TRUE(banner && lock);
    EXPECT_EQ(banner->data()[0], 255);
    EXPECT_EQ(lock->data()[2], 255);
    put(kLockScreenImage, "not a picture");
    EXPECT_FALSE(store_.picture(Surface::LockScreen));
}

// A value the readers would not read is never stored: the old one keeps working.
TEST_F(StoreTest, TextsLongerThanTheReadersReadAreRefusedAndTheOldFileStays) {
    store_.createDirectory();
    const size_t limit = PreferenceStore::maxTextBytes();
    struct Case {
        const char* path;
        std::string old, longest;
    };
    for (const Case& c : {Case{kBannerColourAlpha, "0.5", "0." + std::string(limit - 2, '5')},
                          Case{kSpeechText, "@Title", std::string(limit - 6, ' ') + "@Title"}}) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(store_.writeText(c.path, c.old));
        EXPECT_FALSE(store_.writeText(c.path, c.longest + "5"));
        EXPECT_EQ(store_.readText(c.path), c.old);
        EXPECT_FALSE(store_.writeText(c.path, std::string(1 << 20, '1'))); // a megabyte typed
        EXPECT_EQ(store_.readText(c.path), c.old);
        // Exactly at the limit is stored and reads back.
        ASSERT_TRUE(store_.writeText(c.path, c.longest));
        EXPECT_EQ(store_.readText(c.path), c.longest);
    }
}

namespace {
// Random opaque pixels: the PNG of a noisy photo is about as large as its pixels.
objc::Strong<UIImage> noise(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    uint64_t x = 88172645463325252ull;
    for (size_t i = 0; i < px.size(); i += 4) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        px[i] = uint8_t(x);
        px[i + 1] = uint8_t(x >> 8);
        px[i + 2] = uint8_t(x >> 16);
        px[i + 3] = 255;
    }
    return UIImage::imageWithPixels(w, h, 1, std::move(px));
}
} // namespace

// A picture whose PNG would pass the decoders' byte limit is stored shrunk, its
// proportions kept, so that it reads back; one within the limits is stored whole.
TEST_F(StoreTest, APictureIsStoredSoThatItReadsBack) {
    store_.createDirectory();
    objc::Strong<UIImage> big = noise(4400, 2640); // 11.6 megapixels, a PNG of some 40 MB
    ASSERT_TRUE(big);
    ASSERT_TRUE(store_.writePicture(kBannerImage, big.get()));
    EXPECT_LE(fs::file_size(host(kBannerImage)), graphics::maxBytes());
    objc::Strong<UIImage> back = store_.readPicture(kBannerImage);
    ASSERT_TRUE(back);
    EXPECT_LT(back->pixelWidth(), 4400);
    EXPECT_GT(back->pixelWidth(), 3500) << "shrunk no more than the limit needs";
    EXPECT_NEAR(double(back->pixelWidth()) / back->pixelHeight(), 4400.0 / 2640.0, 0.01);

    objc::Strong<UIImage> small = noise(1000, 600);
    ASSERT_TRUE(store_.writePicture(kBannerImage, small.get()));
    back = store_.readPicture(kBannerImage);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 1000);
    EXPECT_EQ(back->pixelHeight(), 600);
}

TEST_F(StoreTest, AReducedPictureKeepsItsColorsAndAtLeastTheSideAsked) {
    store_.createDirectory();
    // Left half red, right half blue, 400 x 300.
    std::vector<uint8_t> px;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) px.insert(px.end(), {uint8_t(x < 200 ? 255 : 0), 0, uint8_t(x < 200 ? 0 : 255), 255});
    ASSERT_TRUE(store_.writePicture(kBannerImage, UIImage::imageWithPixels(400, 300, 1, px).get()));
    objc::Strong<UIImage> small = store_.readPictureReduced(kBannerImage, 60);
    ASSERT_TRUE(small);
    EXPECT_LT(small->pixelWidth(), 400);
    EXPECT_GE(std::min(small->pixelWidth(), small->pixelHeight()), 60);
    EXPECT_EQ(small->scale(), 1);
    const uint8_t* left = small->data();
    const uint8_t* right = small->data() + (small->pixelWidth() - 1) * 4;
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(right[2], 255);
    // Asking for more than there is gives the whole picture.
    objc::Strong<UIImage> whole = store_.readPictureReduced(kBannerImage, 1000);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->pixelWidth(), 400);
    put(kLockScreenImage, "not a picture");
    EXPECT_FALSE(store_.readPictureReduced(kLockScreenImage, 60));
    EXPECT_FALSE(store_.readPictureReduced(kLockScreenColour, 60));
}

TEST_F(StoreTest, DecisionsSeeChangesAtTheNextCall) {
    CountingStore s;
    EXPECT_EQ(bannerStyle(s), BannerStyle::None);
    put(kBannerAutoColor, "Auto Color");
    s.tests = 0;
    EXPECT_EQ(bannerStyle(s), BannerStyle::AutoColor);
    EXPECT_EQ(s.tests, 4);
    put(kBannerColour, "fff000");
    EXPECT_EQ(bannerStyle(s), BannerStyle::Color);
    fs::remove(host(kBannerColour));
    fs::remove(host(kBannerAutoColor));
    EXPECT_EQ(bannerStyle(s), BannerStyle::None);
}
