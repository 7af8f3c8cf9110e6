// The assembled Parlume.app of the build tree: its string table, pictures, feed
// and FAQ page.
#include "app/pages/AlphaEntry.h"
#include "app/pages/ButtonGroup.h"
#include "app/pages/PageProfile.h"
#include "app/pages/SpeechSettings.h"
#include "app/picker/HexEntry.h"
#include "app/shell/BuildSettings.h"
#include "app/common/MessageKeys.h"
#include "app/shell/NewsFeed.h"
#include "app/shell/ShellState.h"

#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIImage.h"
#include "store/PreferenceStore.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

using namespace app;

namespace {

// The bundle folder comes from the build as a macro, so these tests read the assembled tree and
// not the installed /Applications path that the feed and FAQ addresses name.
const std::string kBundle = PARLUME_APP_BUNDLE_DIR;

// A file that cannot be opened gives an empty string and no error, so a caller that needs the file
// has to check what it got.
std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

objc::Strong<UIImage> picture(const std::string& name) {
    std::string bytes = slurp(kBundle + "/" + name);
    return UIImage::imageWithBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

} // namespace

TEST(AppBundle, EveryMessageKeyHasAnEnglishText) {
    std::string savedLocale = setlocale(LC_ALL, nullptr);
    ASSERT_TRUE(setlocale(LC_ALL, "C.UTF-8"));
    setenv("LANGUAGE", "en", 1);
    auto bundle = NSBundle::bundleWithPath(kBundle);
    ASSERT_TRUE(bundle);
    std::set<std::string> keys(kMessageKeys.begin(), kMessageKeys.end());
    EXPECT_EQ(keys.size(), kMessageKeys.size());
    for (const char* key : kMessageKeys) {
        std::string text = bundle->localizedStringForKey(key, "", "");
        EXPECT_NE(text, key) << key;
        EXPECT_FALSE(text.empty()) << key;
    }
    // The keys the app's types name are all in the list.
    for (const char* key :
         {kWelcomeTitleKey, kNoInternetKey, kNoInternetMessageKey, kTestBannerKey, kSaveKey, kCancelKey, kOkayKey,
          kErrorSavingKey, kErrorDeletingKey, kColorAlphaMessageKey, kColorAlphaErrorKey, kColorAlphaNumericErrorKey,
          kSpeechTemplateDefaultKey, kSpeechTestMessageKey, kColorPickerMessageKey, kHexErrorKey})
        EXPECT_TRUE(keys.count(key)) << key;
    // Until a template is saved the field shows the sentence the extension speaks then.
    EXPECT_EQ(bundle->localizedStringForKey("ALERT_MESSAGE_DEFAULT", "", ""), store::kDefaultSpeechTemplate);
    EXPECT_EQ(bundle->localizedStringForKey("NOT_A_KEY", "", ""), "NOT_A_KEY");
    unsetenv("LANGUAGE");
    setlocale(LC_ALL, savedLocale.c_str());
    EXPECT_EQ(bundle->bundleIdentifier(), kAppIdentifier);
}

TEST(AppBundle, PicturesAtTheirSizes) {
    const struct {
        const char* name;
        int pixels[2];
    } sizes[] = {{"Background.png", {640, 1136}},
                 {"Settings.png", {60, 60}},
                 {"AppIcon60x60.png", {60, 60}},
                 {"AppIcon60x60@2x.png", {120, 120}},
                 {"FAQ/picture-colour.png", {560, 220}}};
    for (const auto& s : sizes) {
        auto image = picture(s.name);
        ASSERT_TRUE(image) << s.name;
        EXPECT_EQ(image->pixelWidth(), s.pixels[0]) << s.name;
        EXPECT_EQ(image->pixelHeight(), s.pixels[1]) << s.name;
    }
    // The menu icon is white on transparent; the app icon has transparent rounded corners.
    auto pixel = [](const UIImage* image, int x, int y) {
        return image->data() + (static_cast<size_t>(y) * image->pixelWidth() + x) * 4;
    };
    auto gear = picture("Settings.png");
    EXPECT_EQ(pixel(gear.get(), 0, 0)[3], 0);
    EXPECT_EQ(pixel(gear.get(), 30, 30)[3], 0);   // the hole in the middle
    EXPECT_GT(pixel(gear.get(), 30, 14)[3], 200); // the ring
    auto icon = picture("AppIcon60x60@2x.png");
    EXPECT_EQ(pixel(icon.get(), 0, 0)[3], 0);
    EXPECT_EQ(pixel(icon.get(), 60, 4)[3], 255);
}

TEST(AppBundle, ShippedFeedAndFaqPage) {
    std::string feed = slurp(kBundle + "/feed.json");
    std::vector<FeedItem> items = parseFeed({reinterpret_cast<const unsigned char*>(feed.data()), feed.size()});
    // The loop below would pass on an empty list, so the count is asserted first; more items may
    // be added freely.
    ASSERT_GE(items.size(), 3u);
    for (const FeedItem& item : items) {
        // The parser turns an absent or non-text field into an empty string, so a misspelt field
        // name in the feed shows up here.
        EXPECT_FALSE(item.title.empty());
        EXPECT_FALSE(item.message.empty());
    }
    std::string html = slurp(kBundle + "/FAQ/index.html");
    std::string css = slurp(kBundle + "/FAQ/faq.css");
    ASSERT_FALSE(html.empty());
    // The names are relative, so the page finds its style sheet and picture beside itself, from a
    // file address as well as from a test's HTTP server.
    EXPECT_NE(html.find("href=\"faq.css\""), std::string::npos);
    EXPECT_NE(html.find("src=\"picture-colour.png\""), std::string::npos);
    for (const char* topic : {"@Title", "@Producer", "@Preview", "Photo Library", "respring", "Notification Centre"})
        EXPECT_NE(html.find(topic), std::string::npos) << topic;
    // This is a plain substring search, so the words may not appear even in a CSS comment or a
    // class name.
    for (const char* unsupported : {"flex", "grid"}) EXPECT_EQ(css.find(unsupported), std::string::npos) << unsupported;
    EXPECT_EQ(std::string_view(kFeedURL), "file:///Applications/Parlume.app/feed.json");
    EXPECT_EQ(std::string_view(kFAQURL), "file:///Applications/Parlume.app/FAQ/index.html");
}
