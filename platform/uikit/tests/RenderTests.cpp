#include "platform/foundation/NSAttributedString.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/_UIBackdropView.h"
#include "tests/support/SolidPixels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

using namespace objc;

namespace {

struct RGBA {
    int r, g, b, a;
};
// Takes points and truncates to the pixel that holds them: at scale 2, x = 159.5 becomes column
// 319, the last one left of a border at 160. The packed value carries red in the top byte and
// alpha in the lowest.
RGBA px(Canvas& c, double xPt, double yPt) {
    uint32_t v = c.pixelAt(static_cast<int>(xPt * c.scale()), static_cast<int>(yPt * c.scale()));
    return {int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
}
// The tolerance applies to each channel separately. Zero demands the exact colour and is used
// where no blur or rounding may touch the pixel; what names the sample in a failure message.
void expectNear(RGBA got, RGBA want, int tol, const char* what) {
    EXPECT_NEAR(got.r, want.r, tol) << what;
    EXPECT_NEAR(got.g, want.g, tol) << what;
    EXPECT_NEAR(got.b, want.b, tol) << what;
    EXPECT_NEAR(got.a, want.a, tol) << what;
}

Strong<UIView> colored(CGRect f, Strong<UIColor> c) {
    auto v = UIView::create(f);
    v->setBackgroundColor(c);
    return v;
}

// A window showing red on the left half, blue on the right, and a banner across the
// middle holding a backdrop tinted green.
struct Scene {
    Strong<UIWindow> window = UIWindow::create();
    Strong<UIView> banner;
    Strong<_UIBackdropView> backdrop;
    Scene() {
        window->addSubview(colored(CGRectMake(0, 0, 160, 568), UIColor::redColor()));
        window->addSubview(colored(CGRectMake(160, 0, 160, 568), UIColor::blueColor()));
        banner = UIView::create(CGRectMake(0, 100, 320, 80));
        backdrop = _UIBackdropView::create(2060);
        backdrop->inputSettings()->setColorTint(UIColor::greenColor());
        backdrop->setBlurRadius(0.5); // 10 points
        banner->insertSubviewAtIndex(backdrop, 0);
        window->addSubview(banner);
    }
};

} // namespace

// An opaque tint must hide the blur completely, including at 159 and 160 on either side of the red
// and blue border. The sample at y = 50 lies above the banner and has to stay exact red.
TEST(Render, TintedBackdropAtFullAlphaIsTheTint) {
    Scene s;
    s.backdrop->inputSettings()->setColorTintAlpha(1.0);
    s.window->renderFrame();
    Canvas& c = s.window->canvas();
    EXPECT_EQ(c.pixelWidth(), 640);
    EXPECT_EQ(c.pixelHeight(), 1136);
    for (double x : {1.0, 159.0, 160.0, 318.0}) expectNear(px(c, x, 140), {0, 255, 0, 255}, 1, "tint");
    expectNear(px(c, 10, 50), {255, 0, 0, 255}, 0, "outside");
}

TEST(Render, BackdropAtZeroTintAlphaShowsWhatIsBeneathBlurred) {
    Scene s;
    s.backdrop->inputSettings()->setColorTintAlpha(0.0);
    s.window->renderFrame();
    Canvas& c = s.window->canvas();
    expectNear(px(c, 40, 140), {255, 0, 0, 255}, 2, "far left: red");
    expectNear(px(c, 280, 140), {0, 0, 255, 255}, 2, "far right: blue");
    RGBA edge = px(c, 159.5, 140); // at the border the two colours mix
    EXPECT_GT(edge.r, 60);
    EXPECT_GT(edge.b, 60);
    // Outside the backdrop the border stays sharp.
    expectNear(px(c, 159.5, 50), {255, 0, 0, 255}, 0, "sharp above");
    // The half-tinted case lies between.
    s.backdrop->inputSettings()->setColorTintAlpha(0.5);
    s.window->renderFrame();
    RGBA half = px(c, 40, 140);
    EXPECT_NEAR(half.r, 128, 2);
    EXPECT_NEAR(half.g, 128, 2);
}

// A backdrop over what has not changed shows the blur it showed; a change beneath
// (here a colour, then a move) shows in the very next frame, as a fresh scene would.
TEST(Render, BackdropFollowsEveryChangeBeneath) {
    Scene s;
    s.backdrop->inputSettings()->setColorTintAlpha(0.0);
    auto frame = [](Scene& scene) {
        scene.window->renderFrame();
        Canvas& c = scene.window->canvas();
        std::vector<RGBA> row;
        for (double x = 0; x < 320; x += 7) row.push_back(px(c, x, 140));
        return row;
    };
    auto same = [](const std::vector<RGBA>& a, const std::vector<RGBA>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a) return false;
        return true;
    };
    std::vector<RGBA> first = frame(s);
    EXPECT_TRUE(same(frame(s), first)) << "unchanged beneath, unchanged backdrop";
    s.window->subviews()[0]->setBackgroundColor(UIColor::greenColor());
    std::vector<RGBA> recolored = frame(s);
    Scene fresh;
    fresh.backdrop->inputSettings()->setColorTintAlpha(0.0);
    fresh.window->subviews()[0]->setBackgroundColor(UIColor::greenColor());
    EXPECT_TRUE(same(recolored, frame(fresh))) << "the recoloured scene blurs as a fresh one does";
    EXPECT_FALSE(same(recolored, first));
    expectNear(recolored[5], {0, 255, 0, 255}, 2, "green beneath on the left");
    s.window->subviews()[0]->setFrame(CGRectMake(0, 0, 40, 568));
    EXPECT_FALSE(same(frame(s), recolored)) << "a move beneath shows too";
}

// The backdrop's blur radius is a multiple of its style's base radius: the
// tinted recipe's radius of 1 smears 4-point black and white stripes beneath a
// half-transparent tint into an even grey, as the style's own blur does.
TEST(Render, TintedBackdropRadiusIsAMultipleOfTheStylesBlur) {
    for (long style : {2030L, 2060L}) {
        Strong<_UIBackdropView> b = _UIBackdropView::create(style);
        EXPECT_EQ(b->blurRadius(), 1.0) << style;
        EXPECT_EQ(b->inputSettings()->blurRadiusInPoints(), _UIBackdropViewSettings::baseBlurRadius(style)) << style;
        EXPECT_GE(_UIBackdropViewSettings::baseBlurRadius(style), 10.0) << style;
        b->setBlurRadius(0.5);
        EXPECT_EQ(b->inputSettings()->blurRadiusInPoints(), _UIBackdropViewSettings::baseBlurRadius(style) / 2) << style;
        b->setBlurRadius(-3);
        EXPECT_EQ(b->blurRadius(), 0.0) << style;
    }

    Strong<UIWindow> window = UIWindow::create();
    for (int i = 0; i < 80; ++i)
        window->addSubview(colored(CGRectMake(i * 4.0, 0, 4, 568), i % 2 ? UIColor::whiteColor() : UIColor::blackColor()));
    Strong<UIView> banner = UIView::create(CGRectMake(0, 100, 320, 80));
    Strong<_UIBackdropView> backdrop = _UIBackdropView::create(2060);
    backdrop->inputSettings()->setColorTint(UIColor::redColor());
    backdrop->inputSettings()->setColorTintAlpha(0.5);
    backdrop->setBlurRadiusSetOnce(true);
    backdrop->setBlurRadius(1.0);
    banner->insertSubviewAtIndex(backdrop, 0);
    window->addSubview(banner);
    window->renderFrame();
    Canvas& c = window->canvas();
    int lo = 255, hi = 0;
    for (double x = 40; x <= 280; x += 0.5) {
        RGBA p = px(c, x, 140);
        lo = std::min(lo, p.g);
        hi = std::max(hi, p.g);
    }
    EXPECT_LE(hi - lo, 12) << "stripes show through: green from " << lo << " to " << hi;
    EXPECT_NEAR((lo + hi) / 2, 64, 12) << "half grey under half red";
    expectNear(px(c, 2, 50), {0, 0, 0, 255}, 0, "outside: sharp black");
    expectNear(px(c, 6, 50), {255, 255, 255, 255}, 0, "outside: sharp white");
}

TEST(Render, ScreenshotIsAPngOfTheWindow) {
    Scene s;
    std::string path = ::testing::TempDir() + "uikit_screenshot.png";
    ASSERT_TRUE(s.window->screenshot(path));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto img = UIImage::imageWithBytes(bytes);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), 640);
    EXPECT_EQ(img->pixelHeight(), 1136);
    const uint8_t* p = img->data() + (20 * 2 * img->pixelWidth() + 20 * 2) * 4; // (20, 20) points
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[2], 0);
    std::remove(path.c_str());
}

TEST(Render, AlphaHiddenCornersShadowsAndTransforms) {
    auto root = colored(CGRectMake(0, 0, 200, 200), UIColor::blackColor());
    auto half = colored(CGRectMake(0, 0, 50, 50), UIColor::whiteColor());
    half->setAlpha(0.5);
    auto child = colored(CGRectMake(0, 0, 10, 10), UIColor::whiteColor()); // inside the translucent group
    half->addSubview(child);
    auto hidden = colored(CGRectMake(60, 0, 40, 40), UIColor::redColor());
    hidden->setHidden(true);
    auto faint = colored(CGRectMake(110, 0, 40, 40), UIColor::redColor());
    faint->setAlpha(0.005);
    auto round = colored(CGRectMake(0, 100, 60, 60), UIColor::greenColor());
    round->layer()->setCornerRadius(20);
    auto clipped = colored(CGRectMake(0, 0, 100, 100), UIColor::blueColor()); // pokes out of round
    round->addSubview(clipped);
    round->setClipsToBounds(true);
    auto shadowed = colored(CGRectMake(120, 100, 40, 40), UIColor::whiteColor());
    auto sl = shadowed->layer();
    send(sl, "setShadowColor:"_sel, UIColor::redColor()->CGColor());
    send(sl, "setShadowOpacity:"_sel, 1.0f);
    send(sl, "setShadowRadius:"_sel, 4.0);
    send(sl, "setShadowOffset:"_sel, CGSizeMake(0, 0));
    auto bar = colored(CGRectMake(170, 40, 20, 4), UIColor::whiteColor());
    bar->setTransform(CGAffineTransformMakeRotation(M_PI / 2)); // now 4 wide, 20 tall about (180, 42)
    for (auto& v : {half, hidden, faint, round, shadowed, bar}) root->addSubview(v);

    Canvas c(200, 200, 2);
    uikit::renderView(root, c);
    expectNear(px(c, 25, 25), {128, 128, 128, 255}, 2, "alpha 0.5 group");
    expectNear(px(c, 5, 5), {128, 128, 128, 255}, 2, "child composed with its parent, not over it");
    expectNear(px(c, 80, 20), {0, 0, 0, 255}, 0, "hidden");
    expectNear(px(c, 130, 20), {0, 0, 0, 255}, 0, "below 0.01 alpha");
    expectNear(px(c, 1, 101), {0, 0, 0, 255}, 0, "rounded corner is clipped");
    expectNear(px(c, 30, 130), {0, 0, 255, 255}, 0, "clipped subview inside");
    expectNear(px(c, 70, 130), {0, 0, 0, 255}, 0, "clipped subview outside");
    RGBA glow = px(c, 118, 120);
    EXPECT_GT(glow.r, 40);
    EXPECT_EQ(glow.g, 0);
    expectNear(px(c, 180, 33), {255, 255, 255, 255}, 0, "rotated bar covers its new extent");
    expectNear(px(c, 172, 42), {0, 0, 0, 255}, 0, "rotated bar left its old extent");
}

TEST(Render, LabelsImagesAndBlurEffects) {
    auto root = colored(CGRectMake(0, 0, 200, 120), UIColor::whiteColor());
    auto label = UIView::create<UILabel>(CGRectMake(0, 0, 200, 30));
    label->setTextString("WWWWWWWW");
    label->setFont(UIFont::boldSystemFontOfSize(24));
    label->setTextColor(UIColor::redColor());
    root->addSubview(label);
    auto attributed = UIView::create<UILabel>(CGRectMake(0, 30, 200, 30));
    auto text = NSMutableAttributedString::make("WWWWWWWW");
    text->addAttribute(NSForegroundColorAttributeName, UIColor::blueColor(), NSRange{0, 4});
    attributed->setAttributedText(text);
    attributed->setFont(UIFont::boldSystemFontOfSize(24));
    attributed->setTextColor(UIColor::greenColor());
    root->addSubview(attributed);
    auto image = UIImageView::create(UIImage::imageWithPixels(4, 4, 1, testsupport::solidPixels(4, 4, 0, 0, 0)));
    image->setFrame(CGRectMake(0, 70, 20, 20));
    root->addSubview(image);
    auto dark = UIVisualEffectView::create(UIBlurEffect::effectWithStyle(UIBlurEffectStyleDark));
    dark->setFrame(CGRectMake(100, 70, 100, 50));
    root->addSubview(dark);

    Canvas c(200, 120, 2);
    uikit::renderView(root, c);
    auto count = [&](double y0, double y1, double x0, double x1, auto pred) {
        int n = 0;
        for (int y = int(y0 * 2); y < int(y1 * 2); ++y)
            for (int x = int(x0 * 2); x < int(x1 * 2); ++x) {
                uint32_t v = c.pixelAt(x, y);
                if (pred(int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255))) ++n;
            }
        return n;
    };
    auto red = [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; };
    auto blue = [](int r, int g, int b) { return b > 200 && r < 60 && g < 60; };
    auto green = [](int r, int g, int b) { return g > 200 && r < 60 && b < 60; };
    EXPECT_GT(count(0, 30, 0, 200, red), 50);
    EXPECT_GT(count(30, 60, 0, 200, blue), 50);
    EXPECT_GT(count(30, 60, 0, 200, green), 50);
    expectNear(px(c, 10, 80), {0, 0, 0, 255}, 0, "image scaled to fill");
    // Dark blur over white: 0.11 grey at 0.73 over white.
    int want = int(std::lround(255 * (0.11 * 0.73 + 0.27)));
    expectNear(px(c, 150, 100), {want, want, want, 255}, 2, "dark blur");
    EXPECT_TRUE(label->sizeThatFits(CGSizeMake(0, 0)).width > 50);
}

// Fontconfig keeps its caches until the process ends; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

TEST(Render, PatternBackgroundTilesFromTheViewsOrigin) {
    // A 4 × 4 point tile at the screen's scale: red on its left half, blue on its right.
    std::vector<uint8_t> rgba(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &rgba[(y * 8 + x) * 4];
            p[0] = x < 4 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 4 ? 0 : 255;
            p[3] = 255;
        }
    Strong<UIImage> tile = UIImage::imageWithPixels(8, 8, 2, std::move(rgba));
    auto window = UIWindow::create();
    auto holder = UIView::create(CGRectMake(10, 20, 100, 100));
    auto v = UIView::create(CGRectMake(3, 5, 16, 16)); // at (13, 25) in the window: not on the window's tile grid
    v->setBackgroundColor(send<Strong<UIColor>>(UIColor::classObject(), sel("colorWithPatternImage:"), tile.get()));
    holder->addSubview(v);
    window->addSubview(holder);
    window->renderFrame();
    for (double dx : {0.25, 1.75, 4.25, 9.75, 13.25})
        for (double dy : {0.25, 3.75, 7.25})
            expectNear(px(window->canvas(), 13 + dx, 25 + dy), {255, 0, 0, 255}, 2, "left half of a tile");
    for (double dx : {2.25, 3.75, 6.25, 15.75})
        expectNear(px(window->canvas(), 13 + dx, 27), {0, 0, 255, 255}, 2, "right half of a tile");
}

namespace {
// Counts how often its content is drawn.
class CountingView : public UIView {
    OBJC_CLASS_DECLARE(CountingView)
public:
    // When a kept bitmap is shown instead, this is not called, so an unchanged counter means that
    // the subtree was reused.
    void draw(Canvas& canvas) override {
        ++draws;
        canvas.fillRect(CGRectMake(0, 0, 10, 10), UIColor::greenColor());
    }
    int draws = 0;
};
// Empty because the class adds no selectors of its own.
void CountingView::registerMethods(ClassBuilder<CountingView>&) {}
OBJC_CLASS_DEFINE(CountingView, UIView)
} // namespace

TEST(Render, RasterisedSubtreeIsDrawnOnceUntilSomethingInItChanges) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useManualClock(50);
    auto window = UIWindow::create();
    auto page = colored(CGRectMake(20, 20, 100, 100), UIColor::redColor());
    auto counter = UIView::create<CountingView>(CGRectMake(10, 10, 10, 10));
    auto inner = colored(CGRectMake(50, 50, 20, 20), UIColor::blueColor());
    page->addSubview(counter);
    page->addSubview(inner);
    window->addSubview(page);
    CALayer* layer = page->layerPtr();
    send(page->layer(), sel("setShouldRasterize:"), true);
    send(page->layer(), sel("setRasterizationScale:"), 2.0);

    struct Step {
        const char* what;
        std::function<void()> change;
        bool redraws;
        RGBA at75;
    };
    std::vector<Step> steps = {
        {"first frame", [] {}, true, {0, 0, 255, 255}},
        {"nothing changed", [] {}, false, {0, 0, 255, 255}},
        {"a subview's colour", [&] { inner->setBackgroundColor(UIColor::whiteColor()); }, true, {255, 255, 255, 255}},
        {"the rasterised view moves", [&] { page->setFrame(CGRectMake(25, 20, 100, 100)); }, false, {255, 255, 255, 255}},
        {"the rasterised view fades", [&] { page->setAlpha(0.5); }, false, {-1, 0, 0, 0}},
        {"back to full alpha", [&] { page->setAlpha(1); }, false, {255, 255, 255, 255}},
        {"a subview moves", [&] { inner->setFrame(CGRectMake(45, 50, 20, 20)); }, true, {255, 255, 255, 255}},
        {"a subview is added deeper",
         [&] { inner->addSubview(colored(CGRectMake(0, 0, 5, 5), UIColor::blackColor())); },
         true,
         {255, 255, 255, 255}},
        {"a deep view asks to be drawn", [&] { counter->setNeedsDisplay(); }, true, {255, 255, 255, 255}},
        {"a subview leaves", [&] { inner->removeFromSuperview(); }, true, {255, 0, 0, 255}},
        {"the scale changes", [&] { send(page->layer(), sel("setRasterizationScale:"), 1.0); }, true, {255, 0, 0, 255}},
    };
    int before = 0;
    for (const auto& s : steps) {
        s.change();
        window->renderFrame();
        EXPECT_EQ(counter->draws > before, s.redraws) << s.what;
        before = counter->draws;
        // (55, 55) in the page: inside inner while it is there, the red page after.
        CGPoint o = page->frame().origin;
        if (s.at75.r >= 0) expectNear(px(window->canvas(), o.x + 55, o.y + 55), s.at75, 2, s.what);
        ASSERT_TRUE(layer->rasterCache()) << s.what;
    }
    EXPECT_EQ(layer->rasterCache()->scale(), 1.0);

    // While something inside animates, every frame draws it; once it rests, the bitmap is kept.
    UIView::animateWithDuration(1.0, [&] { counter->setAlpha(0.2); });
    for (int i = 0; i < 3; ++i) {
        loop->advance(0.25);
        window->renderFrame();
        EXPECT_GT(counter->draws, before) << i;
        before = counter->draws;
    }
    loop->advance(0.5);
    window->renderFrame();
    window->renderFrame();
    EXPECT_EQ(counter->draws, before + 1);
    EXPECT_TRUE(layer->rasterCache());
    loop->useRealClock();
}

TEST(Render, AViewWithoutABackgroundCastsTheShadowOfWhatItDraws) {
    auto window = UIWindow::create();
    window->setBackgroundColor(UIColor::whiteColor());
    auto holder = UIView::create(CGRectMake(20, 20, 100, 100)); // no background of its own
    holder->addSubview(colored(CGRectMake(10, 10, 20, 20), UIColor::redColor()));
    window->addSubview(holder);
    CALayer* l = holder->layerPtr();
    l->setShadowColor(UIColor::blueColor());
    l->setShadowOffset(CGSizeMake(0, 30));
    l->setShadowOpacity(1);
    l->setShadowRadius(0);
    window->renderFrame();
    Canvas& c = window->canvas();
    expectNear(px(c, 40, 40), {255, 0, 0, 255}, 2, "the content itself");
    expectNear(px(c, 40, 65), {0, 0, 255, 255}, 2, "its shadow, 30 points down");
    expectNear(px(c, 70, 65), {255, 255, 255, 255}, 2, "beside the content: no shadow");
    expectNear(px(c, 40, 90), {255, 255, 255, 255}, 2, "below the shadow");

    // Blurred, the shadow's edge is soft; half opacity halves it.
    l->setShadowRadius(6);
    l->setShadowOpacity(0.5);
    window->renderFrame();
    RGBA center = px(c, 40, 70), edge = px(c, 40, 80);
    EXPECT_NEAR(center.r, 128, 20);
    EXPECT_GT(edge.r, center.r);
    EXPECT_LT(edge.r, 255);
}

// A frame after a small change draws only around it, and every such frame equals a full
// redraw of the same tree byte for byte: moves and animations (where a view was counts),
// text, hiding, removal, a change beneath a backdrop (which blurs what it samples),
// inside a rasterised view, and a view inside a shadowed parent.
TEST(Render, FramesDrawnInPartEqualFullRedraws) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->useManualClock(70);
    UIWindow::setDamageChecking(true);
    auto window = UIWindow::create();
    window->addSubview(colored(CGRectMake(0, 0, 320, 568), UIColor::colorWithRed(0.2, 0.4, 0.6, 1)));
    auto mover = colored(CGRectMake(10, 300, 40, 40), UIColor::redColor());
    window->addSubview(mover);
    auto label = makeView<UILabel>(CGRectMake(20, 40, 200, 30));
    label->setTextString("notifications");
    window->addSubview(label);
    auto beneath = colored(CGRectMake(100, 120, 30, 30), UIColor::greenColor());
    window->addSubview(beneath);
    auto backdrop = _UIBackdropView::create(0);
    backdrop->setFrame(CGRectMake(80, 100, 160, 80));
    window->addSubview(backdrop);
    auto raster = colored(CGRectMake(200, 400, 80, 80), UIColor::whiteColor());
    auto inRaster = colored(CGRectMake(10, 10, 20, 20), UIColor::blackColor());
    raster->addSubview(inRaster);
    raster->layerPtr()->setShouldRasterize(true);
    window->addSubview(raster);
    std::vector<uint8_t> px(60 * 60 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>((i * 2654435761u) >> 24);
    auto picture = makeView<UIImageView>(CGRectMake(30.5, 480.25, 43, 41));
    picture->setImage(UIImage::imageWithPixels(60, 60, 2, std::move(px)));
    window->addSubview(picture);
    auto shadowed = colored(CGRectMake(150, 250, 60, 40), UIColor::whiteColor());
    shadowed->layerPtr()->setShadowOpacity(0.8);
    shadowed->layerPtr()->setShadowRadius(6);
    auto dot = colored(CGRectMake(5, 5, 8, 8), UIColor::blueColor());
    shadowed->addSubview(dot);
    window->addSubview(shadowed);
    window->renderFrame();

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a move", [&] { mover->setFrame(CGRectMake(60, 320, 40, 40)); }},
        {"an animated move, first half",
         [&] {
             UIView::animateWithDuration(0.4, [&] { mover->setFrame(CGRectMake(200, 200, 40, 40)); });
             loop->advance(0.2);
         }},
        {"an animated move, after its end", [&] { loop->advance(0.3); }},
        {"a text", [&] { label->setTextString("not fications"); }},
        {"a view hidden", [&] { mover->setHidden(true); }},
        {"beneath a backdrop", [&] { beneath->setBackgroundColor(UIColor::yellowColor()); }},
        {"a backdrop's tint", [&] { backdrop->inputSettings()->setColorTint(UIColor::redColor()); }},
        {"inside a rasterised view", [&] { inRaster->setFrame(CGRectMake(30, 30, 20, 20)); }},
        {"inside a shadowed view", [&] { dot->setBackgroundColor(UIColor::redColor()); }},
        {"a view removed", [&] { dot->removeFromSuperview(); }},
    };
    for (const Step& s : steps) {
        UIWindow::DamageCounts before = UIWindow::damageCounts();
        SCOPED_TRACE(s.what);
        s.change();
        window->renderFrame();
        UIWindow::DamageCounts after = UIWindow::damageCounts();
        EXPECT_EQ(after.partial, before.partial + 1) << s.what;
        EXPECT_EQ(after.checked, before.checked + 1) << s.what;
        EXPECT_EQ(after.mismatched, before.mismatched) << s.what;
    }
    // A picture drawn scaled, or anything over it, makes the frame whole (its filter's
    // rounding depends on where drawing starts).
    for (auto change :
         {std::function<void()>([&] { picture->setFrame(CGRectMake(31.5, 481.25, 43, 41)); }),
          std::function<void()>([&] { window->addSubview(colored(CGRectMake(40, 490, 5, 5), UIColor::redColor())); })}) {
        UIWindow::DamageCounts whole = UIWindow::damageCounts();
        change();
        window->renderFrame();
        EXPECT_EQ(UIWindow::damageCounts().partial, whole.partial);
    }
    // Nothing changed: nothing is drawn.
    UIWindow::DamageCounts rest = UIWindow::damageCounts();
    window->renderFrame();
    EXPECT_EQ(UIWindow::damageCounts().partial, rest.partial);
    UIWindow::setDamageChecking(false);
    loop->advance(1);
    loop->useRealClock();
}

// A view wholly under an opaque view is not drawn; one that shows anywhere is.
TEST(Render, ViewsCoveredByAnOpaqueViewAreNotDrawn) {
    auto window = UIWindow::create();
    auto under = UIView::create<CountingView>(CGRectMake(0, 0, 320, 568));
    window->addSubview(under);
    auto cover = colored(CGRectMake(0, 0, 320, 568), UIColor::whiteColor());
    window->addSubview(cover);
    struct Case {
        const char* what;
        std::function<void()> make;
        bool drawn;
    };
    const Case cases[] = {
        {"an opaque cover", [] {}, false},
        {"a translucent one", [&] { cover->setAlpha(0.99); }, true},
        {"a background that is not opaque", [&] { cover->setBackgroundColor(UIColor::colorWithWhite(1, 0.5)); }, true},
        {"one that leaves a strip", [&] { cover->setFrame(CGRectMake(0, 1, 320, 567)); }, true},
        {"rounded corners", [&] { cover->layerPtr()->setCornerRadius(4); }, true},
        {"hidden", [&] { cover->setHidden(true); }, true},
        {"turned", [&] { cover->setTransform(CGAffineTransformMakeRotation(0.01)); }, true},
    };
    for (const Case& c : cases) {
        cover->setAlpha(1);
        cover->setBackgroundColor(UIColor::whiteColor());
        cover->setFrame(CGRectMake(0, 0, 320, 568));
        cover->layerPtr()->setCornerRadius(0);
        cover->setHidden(false);
        cover->setTransform(CGAffineTransformIdentity);
        c.make();
        int before = under->draws;
        uikit::setNeedsDisplay();
        window->renderFrame();
        EXPECT_EQ(under->draws > before, c.drawn) << c.what;
    }
}
