// The banner page's preview against a banner the extension styles, in one process:
// the extension's hooks in the stand-in banner class, the app's page from the same
// preference folder, each shown at the same place of the same window over the same
// scenery, and their backdrops' pixels compared byte for byte.
#include "app/pages/bannerView.h"
#include "app/pages/tests/ViewFixture.h"
#include "extension/tests/StandIns.h"

#include "extension/ExtensionState.h"
#include "extension/HookTable.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/Canvas.h"
#include "platform/uikit/_UIBackdropView.h"

#include <cstdint>
#include <vector>

using namespace pagestest;
using objc::Strong;
using objc::operator""_sel;

namespace {

// Where both backdrops lie in the window: the preview's rectangle, under the navigation bar.
constexpr CGRect kPlace{{0, 64}, {320, 60}};

class PreviewBannerPixelsTest : public AppViewTest {
protected:
    void SetUp() override {
        AppViewTest::SetUp();
        parlume::installHooks();
        clearSlots();
        // Stripes of several colours, so that what the blur mixes shows in the pixels.
        const uint8_t colors[][3] = {{230, 40, 40}, {40, 200, 60}, {30, 60, 220}, {250, 250, 250}, {20, 20, 20}};
        for (int k = 0; k < 16; ++k) {
            const uint8_t* c = colors[k % 5];
            Strong<UIView> stripe = UIView::create(CGRectMake(k * 20, 0, 20, 568));
            stripe->setBackgroundColor(UIColor::colorWithRed(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1));
            window->addSubview(stripe);
        }
    }
    void TearDown() override {
        clearSlots();
        AppViewTest::TearDown();
    }
    static void clearSlots() {
        parlume::ExtensionState& s = parlume::state();
        if (s.colorChanger) s.colorChanger->invalidate();
        s = parlume::ExtensionState{};
    }

    // The bytes the window shows over kPlace, row by row.
    std::vector<uint32_t> pixelsAtPlace() {
        window->layoutIfNeeded();
        window->renderFrame();
        Canvas& c = window->canvas();
        const double scale = c.scale();
        std::vector<uint32_t> out;
        for (int y = static_cast<int>(kPlace.origin.y * scale);
             y < static_cast<int>((kPlace.origin.y + kPlace.size.height) * scale); ++y)
            for (int x = static_cast<int>(kPlace.origin.x * scale); x < static_cast<int>(kPlace.size.width * scale); ++x)
                out.push_back(c.pixelAt(x, y));
        return out;
    }
    // Only the backdrops of view drawn: its other subviews hidden.
    static void onlyBackdrops(UIView* view) {
        for (const Strong<UIView>& v : view->subviews())
            if (!objc::cast<_UIBackdropView>(v.get())) v->setHidden(true);
    }

    // A banner shown as SpringBoard shows it, styled by the hooks.
    std::vector<uint32_t> bannerPixels() {
        Strong<SBBannerContextView> banner = UIView::create<SBBannerContextView>(kPlace);
        Strong<SBUIBannerContext> context = objc::make<SBUIBannerContext>();
        context->item_ = objc::make<SBBulletinListItem>();
        objc::send(banner, "setBannerContext:withReplaceReason:"_sel, context.get(), 1L);
        objc::send(banner, "_layoutBackdropView"_sel);
        objc::send(banner, "noteWillAppear"_sel);
        window->addSubview(banner);
        onlyBackdrops(banner);
        EXPECT_EQ(banner->subviews().size(), 2u) << "its content and one backdrop";
        std::vector<uint32_t> pixels = pixelsAtPlace();
        objc::send(banner, "noteDidDismissWithReason:"_sel, 2L);
        banner->removeFromSuperview();
        return pixels;
    }

    // The banner page built from the store, its preview over kPlace.
    std::vector<uint32_t> previewPixels() {
        Strong<bannerView> page =
            makeView<bannerView>(CGRectMake(kPlace.origin.x, kPlace.origin.y, kPlace.size.width, 568 - kPlace.origin.y));
        window->addSubview(page);
        objc::send(page, "loadingStage"_sel);
        Strong<UIView> preview = objc::send<Strong<UIView>>(page, "previewBanner"_sel);
        EXPECT_TRUE(preview && preview->frame() == CGRectMake(0, 0, kPlace.size.width, kPlace.size.height));
        onlyBackdrops(preview);
        // The rows too: the blur reaches past the preview's lower edge into the first row,
        // 10 points below, where the banner has only the scenery.
        onlyBackdrops(page);
        preview->setHidden(false);
        std::vector<uint32_t> pixels = pixelsAtPlace();
        objc::send(page, "stopTimer"_sel);
        page->removeFromSuperview();
        return pixels;
    }

    void putPicture(const char* path, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> px(40 * 30 * 4);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
        ASSERT_TRUE(store_.writePicture(path, UIImage::imageWithPixels(40, 30, 1, std::move(px)).get()));
    }
};

// Where the two would draw alike, they draw the same bytes: the colour and picture
// styles, each at a stored alpha and at the default one, and a colour text that does
// not parse (no tint on either side).
TEST_F(PreviewBannerPixelsTest, PreviewBackdropIsTheBannerBackdropByteForByte) {
    struct Case {
        const char* what;
        const char* color; // BannerColour.txt, or none
        bool picture;      // BannerImage.png of one colour
        const char* alpha; // BannerColourAlpha.txt, or none
    };
    const Case cases[] = {
        {"colour at a stored alpha", "3080c0", false, "0.6"},
        {"colour at the default alpha", "ff8000", false, nullptr},
        {"colour nearly clear", "00ff00", false, "0.05"},
        {"picture at a stored alpha", nullptr, true, "0.45"},
        {"colour text that does not parse", "zz80c0", false, "0.7"},
    };
    std::vector<uint32_t> first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        removeFolder();
        store_.createDirectory();
        if (c.color) put(store::kBannerColour, c.color);
        if (c.picture) putPicture(store::kBannerImage, 200, 60, 110);
        if (c.alpha) put(store::kBannerColourAlpha, c.alpha);

        std::vector<uint32_t> banner = bannerPixels();
        std::vector<uint32_t> preview = previewPixels();
        ASSERT_EQ(banner.size(), preview.size());
        size_t differing = 0, firstDiffering = banner.size();
        for (size_t i = 0; i < banner.size(); ++i)
            if (banner[i] != preview[i] && differing++ == 0) firstDiffering = i;
        EXPECT_EQ(differing, 0u) << "first at pixel " << firstDiffering << ": banner " << std::hex
                                 << (firstDiffering < banner.size() ? banner[firstDiffering] : 0) << ", preview "
                                 << (firstDiffering < preview.size() ? preview[firstDiffering] : 0);
        // The comparison sees the settings: each case draws differently from the first.
        if (first.empty()) first = banner;
        else EXPECT_NE(banner, first);
    }
}

} // namespace
