// The banner and lock-screen pages as views: built from the store, their button groups,
// alpha dialog and switches driven by touches and by the picker callbacks, on the manual
// clock, with failing writes and deletes.
#include "app/pages/bannerView.h"
#include "app/pages/lockscreenView.h"
#include "app/pages/tests/ViewFixture.h"

#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/uikit/PhotoLibrary.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImagePickerController.h"
#include "platform/uikit/UIImageView.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/_UIBackdropView.h"
#include "store/ColorValues.h"

using namespace pagestest;
using objc::Strong;
using objc::operator""_sel;

namespace {

// A root controller that notes the segues asked of it instead of performing them.
class SegueRecorder : public UIViewController {
    // Makes the class known to the object runtime; registerMethods and the define below complete
    // it, and UIViewController::create in SetUp depends on them.
    OBJC_CLASS_DECLARE(SegueRecorder)
public:
    void performSegueWithIdentifierSender(NSString* identifier, objc::Object* sender) {
        // A null identifier is noted as an empty string, so segues and senders keep the same
        // length and an index means the same request in both.
        segues.push_back(identifier ? identifier->str() : "");
        senders.push_back(sender);
    }
    std::vector<std::string> segues;
    // Plain pointers that keep nothing alive. They serve to compare identity while the test itself
    // holds the page.
    std::vector<objc::Object*> senders;
};
void SegueRecorder::registerMethods(objc::ClassBuilder<SegueRecorder>& b) {
    // Messages find a method by its selector, so the spelling here, colons included, has to match
    // what the page sends, or the request would not reach the recorder.
    b.method<&SegueRecorder::performSegueWithIdentifierSender>("performSegueWithIdentifier:sender:");
}
OBJC_CLASS_DEFINE(SegueRecorder, UIViewController)

// A picture of one colour.
Strong<UIImage> solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    // Four bytes a pixel, red, green, blue, alpha. The cast comes first so that the whole product
    // is computed as size_t.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    return UIImage::imageWithPixels(w, h, 1, std::move(px));
}

class StylePageTest : public AppViewTest {
protected:
    void SetUp() override {
        AppViewTest::SetUp();
        root = UIViewController::create<SegueRecorder>();
        window->setRootViewController(root.get());
    }
    void TearDown() override {
        for (StylePage* p : pages) objc::send(p, "stopTimer"_sel);
        pages.clear();
        root = nullptr;
        AppViewTest::TearDown();
    }
    template <class Page = bannerView>
    Strong<Page> build() {
        Strong<Page> page = makeView<Page>(CGRectMake(0, 64, 320, 504));
        objc::send(root->view(), "addSubview:"_sel, static_cast<UIView*>(page.get()));
        objc::send(page, "loadingStage"_sel);
        pages.push_back(Strong<StylePage>(page.get()));
        return page;
    }
    template <class T = UIView>
    static Strong<T> property(StylePage* page, const char* name) {
        return objc::cast<T>(objc::send<Strong<objc::Object>>(page, objc::sel(name)));
    }
    static double alphaOf(StylePage* page, const char* button) { return property(page, button)->alpha(); }
    // The four alphas of a group, tag 0 to 3, as "1000".
    static std::string group(StylePage* page, const char* prefix) {
        std::string out;
        for (const char* suffix : {"Button", "SaveButton", "CancelButton", "DeleteButton"}) {
            std::string name = std::string(prefix) + suffix;
            if (name == "photoButton") name = "photoLibraryButton";
            out += alphaOf(page, name.c_str()) > 0.5 ? '1' : '0';
        }
        return out;
    }
    static _UIBackdropViewSettings* settings(StylePage* page) {
        return property<_UIBackdropView>(page, "backdropBlur")->inputSettings().get();
    }
    static std::optional<std::string> tint(StylePage* page) { return hexOf(settings(page)->colorTint().get()); }
    static bool tintIsClear(StylePage* page) {
        Strong<UIColor> c = settings(page)->colorTint();
        return c && c->alpha() == 0;
    }
    static std::optional<std::string> textColor(StylePage* page, const char* label = "bannerLabel") {
        return hexOf(property<UILabel>(page, label)->textColor().get());
    }
    static std::string title(StylePage* page, const char* button) {
        Strong<NSString> t = property<UIButton>(page, button)->currentTitle();
        return t ? t->str() : "";
    }
    static UISwitch* switchOf(StylePage* page, const char* name) { return property<UISwitch>(page, name).get(); }
    static bool timerRuns(StylePage* page) { return property<NSTimer>(page, "colorChanger") != nullptr; }

    // Writes a PNG of one colour to a device path.
    void putPicture(const char* path, uint8_t r, uint8_t g, uint8_t b) {
        // ASSERT leaves this helper only, not the test that called it: the failure is recorded and
        // the test runs on.
        ASSERT_TRUE(store_.writePicture(path, solid(40, 30, r, g, b).get()));
    }

    Strong<SegueRecorder> root;
    std::vector<Strong<StylePage>> pages;
};

TEST_F(StylePageTest, AnEmptyStoreBuildsAnEmptyPageAtItsPlaces) {
    Strong<bannerView> page = build();
    EXPECT_EQ(group(page.get(), "photo"), "1000");
    EXPECT_EQ(group(page.get(), "blurColor"), "1000");
    EXPECT_EQ(group(page.get(), "textColor"), "1000");
    EXPECT_FALSE(switchOf(page.get(), "UnicornEffect")->isOn());
    EXPECT_FALSE(switchOf(page.get(), "AutoColor")->isOn());
    EXPECT_TRUE(tintIsClear(page.get()));
    EXPECT_DOUBLE_EQ(settings(page.get())->colorTintAlpha(), 1.0);
    EXPECT_EQ(title(page.get(), "colorAlphaButton"), "Color Alpha: 1.0");
    EXPECT_EQ(textColor(page.get()), "ffffff");
    EXPECT_EQ(textColor(page.get(), "bannerDetailedLabel"), "ffffff");
    EXPECT_FALSE(timerRuns(page.get()));

    // The preview stays on the page above the scroll view; the rows scroll.
    Strong<UIView> preview = property(page.get(), "previewBanner");
    Strong<UIScrollView> scroll = property<UIScrollView>(page.get(), "contentScrollView");
    EXPECT_EQ(preview->superviewPtr(), page.get());
    EXPECT_EQ(page->subviews().back().get(), preview.get());
    EXPECT_EQ(scroll->contentSize().height, 504 + 20);
    EXPECT_EQ(property<_UIBackdropView>(page.get(), "backdropBlur")->style(), 2060);
    EXPECT_EQ(preview->subviews().front().get(),
              static_cast<UIView*>(property<_UIBackdropView>(page.get(), "backdropBlur").get()));
    EXPECT_EQ(property<UILabel>(page.get(), "bannerLabel")->text()->str(), text("TEST_BANNER"));
    EXPECT_EQ(property<UILabel>(page.get(), "bannerDetailedLabel")->text()->str(), "Parlume");
    struct {
        const char* view;
        CGRect frame;
    } rows[] = {
        {"photoLibraryButton", CGRectMake(0, 70, 320, 50)},     {"photoSaveButton", CGRectMake(0, 70, 158, 50)},
        {"photoCancelButton", CGRectMake(162, 70, 158, 50)},    {"switchView", CGRectMake(0, 130, 320, 50)},
        {"colorAlphaButton", CGRectMake(0, 190, 320, 50)},      {"blurColorButton", CGRectMake(0, 250, 320, 50)},
        {"textColorDeleteButton", CGRectMake(0, 310, 320, 50)}, {"switchView2", CGRectMake(0, 370, 320, 50)},
    };
    for (const auto& r : rows) {
        Strong<UIView> v = property(page.get(), r.view);
        ASSERT_TRUE(v) << r.view;
        EXPECT_EQ(v->superviewPtr(), scroll.get()) << r.view;
        EXPECT_TRUE(v->frame() == r.frame) << r.view;
    }
    EXPECT_EQ(title(page.get(), "blurColorButton"), "Banner Color");
    EXPECT_EQ(title(page.get(), "textColorButton"), "Text Color");
    EXPECT_EQ(title(page.get(), "photoLibraryButton"), text("PHOTO_LIBRARY"));
    EXPECT_EQ(switchOf(page.get(), "AutoColor")->frame().origin.x, 320 - 65);
    EXPECT_EQ(title(build<lockscreenView>().get(), "blurColorButton"), "Lockscreen Color");
}

TEST_F(StylePageTest, InitialStatesForTheCombinationsOfStoredFiles) {
    // Picture and colour: the picture's colour; colour and auto colour: the colour, switch on.
    putPicture(store::kBannerImage, 0, 0, 255);
    put(store::kBannerColour, "ff0000");
    put(store::kBannerAutoColor, "Auto Color");
    put(store::kBannerColourAlpha, " 0.50");
    put(store::kBannerTextColour, "00ff00");
    Strong<bannerView> banner = build();
    EXPECT_EQ(tint(banner.get()), "0000ff");
    EXPECT_EQ(group(banner.get(), "photo"), "0001");
    EXPECT_EQ(group(banner.get(), "blurColor"), "0001");
    EXPECT_EQ(group(banner.get(), "textColor"), "0001");
    EXPECT_TRUE(switchOf(banner.get(), "AutoColor")->isOn());
    EXPECT_FLOAT_EQ(static_cast<float>(settings(banner.get())->colorTintAlpha()), 0.5f);
    EXPECT_EQ(title(banner.get(), "colorAlphaButton"), "Color Alpha:  0.50");
    EXPECT_EQ(textColor(banner.get()), "00ff00");
    EXPECT_EQ(textColor(banner.get(), "bannerDetailedLabel"), "00ff00");

    // The lock-screen page reads only its own files: colour and auto colour, the colour wins.
    put(store::kLockScreenColour, "1abc9c");
    put(store::kLockScreenAutoColor, "Auto Color");
    Strong<lockscreenView> lock = build<lockscreenView>();
    EXPECT_EQ(tint(lock.get()), "1abc9c");
    EXPECT_EQ(group(lock.get(), "photo"), "1000");
    EXPECT_EQ(group(lock.get(), "textColor"), "1000");
    EXPECT_EQ(textColor(lock.get()), "ffffff");
    EXPECT_TRUE(switchOf(lock.get(), "AutoColor")->isOn());
}

TEST_F(StylePageTest, ThePictureIsReadAgainOnceItsFileChanged) {
    putPicture(store::kBannerImage, 0, 0, 255);
    Strong<bannerView> page = build();
    EXPECT_EQ(tint(page.get()), "0000ff");
    // Sent directly instead of waiting for a timer; resetBlur then has to work out the tint from
    // the stored files again.
    objc::send(page, "changeColor"_sel);
    objc::send(page, "resetBlur"_sel);
    EXPECT_EQ(tint(page.get()), "0000ff");

    // A picture of the same size in bytes, written later: the new one's colour.
    putPicture(store::kBannerImage, 255, 0, 0);
    // The two pictures are written almost at the same moment and may be equally long. Moving the
    // time on by a second makes the change visible to a check of the modification time, however
    // coarse the file system's clock is.
    std::filesystem::last_write_time(host(store::kBannerImage),
                                     std::filesystem::last_write_time(host(store::kBannerImage)) + std::chrono::seconds(1));
    objc::send(page, "resetBlur"_sel);
    EXPECT_EQ(tint(page.get()), "ff0000");

    // A file that does not decode: the dominant colour of nothing, black.
    put(store::kBannerImage, "not a picture");
    // A broken picture still counts as a picture: the tint turns black and does not fall back to
    // clear, as it would with no file.
    objc::send(page, "resetBlur"_sel);
    EXPECT_EQ(tint(page.get()), "000000");
}

TEST_F(StylePageTest, StoredTextsThatDoNotParseAndUnicornAtStart) {
    put(store::kBannerColour, "red");
    put(store::kBannerTextColour, "#00ff00");
    put(store::kBannerColourAlpha, "half");
    put(store::kUnicornEffect, "Unicorn");
    Strong<bannerView> page = build();
    EXPECT_FALSE(settings(page.get())->colorTint());      // no colour: no tint
    EXPECT_EQ(textColor(page.get()), "000000");           // the label's default colour
    EXPECT_EQ(settings(page.get())->colorTintAlpha(), 0); // floatValue of "half"
    EXPECT_EQ(title(page.get(), "colorAlphaButton"), "Color Alpha: half");
    EXPECT_TRUE(switchOf(page.get(), "UnicornEffect")->isOn());
    ASSERT_TRUE(timerRuns(page.get()));
    std::set<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        loop->advance(0.1);
        seen.insert(tint(page.get()).value_or("none"));
    }
    EXPECT_GE(seen.size(), 4u); // a new colour at every tick
    EXPECT_EQ(seen.count("none"), 0u);
}

TEST_F(StylePageTest, ColorGroupThroughPendingSavedAndBack) {
    put(store::kBannerAutoColor, "Auto Color");
    Strong<bannerView> page = build();
    std::optional<std::string> autoTint = tint(page.get());
    ASSERT_TRUE(autoTint);

    tap(property(page.get(), "blurColorButton").get());
    ASSERT_EQ(root->segues, std::vector<std::string>{"colorPicker"});
    EXPECT_EQ(root->senders.back(), page.get());
    EXPECT_EQ(group(page.get(), "blurColor"), "1000"); // nothing until a colour arrives

    Strong<UIColor> turquoise = store::colorWithHexString("1abc9c");
    objc::send(page, "colorPickerReturnedWithColor:"_sel, turquoise.get());
    EXPECT_EQ(tint(page.get()), "1abc9c"); // at once
    EXPECT_EQ(property<UIColor>(page.get(), "bannerColor").get(), turquoise.get());
    loop->advance(0.5);
    EXPECT_EQ(group(page.get(), "blurColor"), "0110");

    // Cancel: the tint stays until the fade is over, then the store's rule again.
    tap(property(page.get(), "blurColorCancelButton").get());
    loop->advance(0.25);
    EXPECT_EQ(tint(page.get()), "1abc9c");
    loop->advance(0.3);
    EXPECT_EQ(tint(page.get()), autoTint);
    EXPECT_FALSE(property<UIColor>(page.get(), "bannerColor"));
    EXPECT_EQ(group(page.get(), "blurColor"), "1000");
    EXPECT_FALSE(present(store::kBannerColour));

    // Save: six digits, the success alert, only Delete.
    objc::send(page, "colorPickerReturnedWithColor:"_sel, store::colorWithHexString("ff7f00").get());
    loop->advance(0.5);
    tap(property(page.get(), "blurColorSaveButton").get());
    EXPECT_EQ(contents(store::kBannerColour), "ff7f00");
    EXPECT_EQ(alertShown(), text("COLOR_SAVED") + " / \u263B");
    tapAlertButton(0);
    EXPECT_EQ(group(page.get(), "blurColor"), "0001");
    EXPECT_EQ(tint(page.get()), "ff7f00");

    // Delete: the file goes and the tint falls back once the fade is over.
    tap(property(page.get(), "blurColorDeleteButton").get());
    EXPECT_FALSE(present(store::kBannerColour));
    loop->advance(0.6);
    EXPECT_EQ(group(page.get(), "blurColor"), "1000");
    EXPECT_EQ(tint(page.get()), autoTint);
    EXPECT_EQ(alertShown(), "");
}

TEST_F(StylePageTest, FailedWriteStaysPendingAndFailedDeleteStaysSaved) {
    put(store::kBannerTextColour, "ff0000");
    Strong<bannerView> page = build();
    EXPECT_EQ(group(page.get(), "textColor"), "0001");

    // The file went behind the page's back: deleting fails, the group stays saved.
    std::filesystem::remove(host(store::kBannerTextColour));
    tap(property(page.get(), "textColorDeleteButton").get());
    EXPECT_EQ(alertShown(), text("ERROR_DELETING") + " / \u2639");
    tapAlertButton(0);
    loop->advance(0.6);
    EXPECT_EQ(group(page.get(), "textColor"), "0001");
    EXPECT_EQ(textColor(page.get()), "ff0000");

    // The folder is gone: saving fails, the group stays pending with its colour.
    Strong<bannerView> other = build();
    objc::send(other, "colorPickerReturnedWithTextColor:"_sel, store::colorWithHexString("3498db").get());
    loop->advance(0.5);
    EXPECT_EQ(textColor(other.get()), "3498db");
    EXPECT_EQ(textColor(other.get(), "bannerDetailedLabel"), "3498db");
    removeFolder();
    tap(property(other.get(), "textColorSaveButton").get());
    EXPECT_EQ(alertShown(), text("ERROR_SAVING") + " / \u2639");
    EXPECT_EQ(UIAlertView::visibleAlert()->buttonTitleAtIndex(0)->str(), text("OKAY"));
    tapAlertButton(0);
    loop->advance(0.6);
    EXPECT_EQ(group(other.get(), "textColor"), "0110");
    EXPECT_TRUE(property<UIColor>(other.get(), "textColor"));
    EXPECT_EQ(textColor(other.get()), "3498db");
}

TEST_F(StylePageTest, PictureGroupFromTheLibraryToTheFileAndBack) {
    put(store::kBannerColour, "ff0000");
    std::filesystem::create_directories(host(photolibrary::kFolder));
    Strong<bannerView> page = build();
    EXPECT_EQ(tint(page.get()), "ff0000");

    tap(property(page.get(), "photoLibraryButton").get());
    loop->advance(0.5);
    Strong<UIImagePickerController> picker =
        objc::cast<UIImagePickerController>(Strong<objc::Object>(root->presentedViewController()));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->delegate().get(), page.get());

    // A picture arrives: the buttons switch at once, the tint is its colour, the picker goes.
    Strong<UIImage> green = solid(400, 300, 0, 255, 0);
    objc::send(page, "imagePickerController:didFinishPickingImage:editingInfo:"_sel, picker.get(), green.get(),
               static_cast<NSDictionary*>(nullptr));
    EXPECT_EQ(group(page.get(), "photo"), "0110");
    EXPECT_EQ(tint(page.get()), "00ff00");
    loop->advance(0.5);
    EXPECT_FALSE(root->presentedViewController());

    tap(property(page.get(), "photoSaveButton").get());
    EXPECT_EQ(alertShown(), text("PHOTO_SAVED") + " / \u263B");
    tapAlertButton(0);
    Strong<UIImage> saved = UIImage::imageWithContentsOfFile(store::kBannerImage);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pixelWidth(), 400);
    EXPECT_EQ(group(page.get(), "photo"), "0001");

    // Deleting the picture brings back the saved colour.
    tap(property(page.get(), "photoDeleteButton").get());
    loop->advance(0.6);
    EXPECT_FALSE(present(store::kBannerImage));
    EXPECT_EQ(tint(page.get()), "ff0000");
    EXPECT_FALSE(property<UIImage>(page.get(), "SelectedImage"));

    // Without a photo library the button does nothing.
    std::filesystem::remove_all(host(photolibrary::kFolder));
    tap(property(page.get(), "photoLibraryButton").get());
    loop->advance(0.5);
    EXPECT_FALSE(root->presentedViewController());
}

// Opaque red left, translucent blue right: the preview's pixels depend on every rounding.
static Strong<UIImage> halvesPicture() {
    std::vector<uint8_t> px(static_cast<size_t>(401) * 299 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        const bool left = (i / 4) % 401 < 150;
        const uint8_t a = left ? 255 : static_cast<uint8_t>(77 + (i / 4) % 101);
        px[i] = left ? 200 : 0, px[i + 1] = 10, px[i + 2] = left ? 0 : static_cast<uint8_t>(a * 9 / 10), px[i + 3] = a;
    }
    return UIImage::imageWithPixels(401, 299, 1, std::move(px));
}

// The drawing made at Save from the picture in hand is the one decoding the file gives,
// pixel for pixel, and it is kept only while the file stays as it was written.
TEST_F(StylePageTest, ASavedPicturesDrawingIsTheOneItsFileGives) {
    Strong<UIImage> picture = halvesPicture();
    const CGSize size{304, 68};
    ASSERT_TRUE(store_.writePicture(store::kBannerImage, picture.get()));
    app::PreviewPicture saved, decoded;
    saved.saved(store::kBannerImage, picture.get(), size);
    Strong<UIImage> fromHand = saved.drawing(store_, store::kBannerImage, size);
    Strong<UIImage> fromFile = decoded.drawing(store_, store::kBannerImage, size);
    ASSERT_TRUE(fromHand && fromFile);
    ASSERT_EQ(fromHand->pixelWidth(), fromFile->pixelWidth());
    ASSERT_EQ(fromHand->pixelHeight(), fromFile->pixelHeight());
    const size_t bytes = fromFile->bytesPerRow() * static_cast<size_t>(fromFile->pixelHeight());
    EXPECT_TRUE(std::equal(fromFile->data(), fromFile->data() + bytes, fromHand->data()));
    EXPECT_EQ(saved.drawing(store_, store::kBannerImage, size).get(), fromHand.get()); // kept

    putPicture(store::kBannerImage, 0, 0, 255); // another writer
    Strong<UIImage> blue = saved.drawing(store_, store::kBannerImage, size);
    ASSERT_TRUE(blue);
    EXPECT_EQ(hexOf(store::dominantColor(blue.get()).get()), "0000ff");
}

// At Save the preview's drawing of the file is made from the picture in hand: resetBlur
// then gives the same tint as a page that reads the file; a file changed since is read.
TEST_F(StylePageTest, AJustSavedPictureGivesThePreviewItsFileWould) {
    std::filesystem::create_directories(host(photolibrary::kFolder));
    Strong<UIImage> picked = halvesPicture();
    struct Case {
        const char* name;
        bool changedAfterSave; // another writer replaces the file before the next resetBlur
    };
    for (const Case c : {Case{"the file as saved", false}, Case{"the file changed since", true}}) {
        SCOPED_TRACE(c.name);
        Strong<bannerView> page = build();
        objc::send(page, "imagePickerController:didFinishPickingImage:editingInfo:"_sel, static_cast<objc::Object*>(nullptr),
                   picked.get(), static_cast<NSDictionary*>(nullptr));
        tap(property(page.get(), "photoSaveButton").get());
        tapAlertButton(0);
        ASSERT_EQ(group(page.get(), "photo"), "0001");
        if (c.changedAfterSave) putPicture(store::kBannerImage, 0, 0, 255);
        objc::send(page, "resetBlur"_sel); // as after a switch, cancel or delete
        std::optional<std::string> shown = tint(page.get());
        Strong<bannerView> fresh = build(); // decodes the file
        EXPECT_EQ(shown, tint(fresh.get()));
        if (c.changedAfterSave) EXPECT_EQ(shown, "0000ff");
        else EXPECT_NE(shown, "0000ff");
        ASSERT_TRUE(store_.remove(store::kBannerImage));
    }
}

TEST_F(StylePageTest, AlphaDialogStoresWhatWasTyped) {
    Strong<bannerView> page = build();
    struct Row {
        const char* typed;
        const char* alert; // null: accepted
        float alpha;
    } rows[] = {
        {"0", nullptr, 0},
        {"0.0", nullptr, 0},
        {".0", nullptr, 0},
        {"00", "COLOR_ALPHA_NUMERIC_ERROR", 0},
        {"0.00", "COLOR_ALPHA_NUMERIC_ERROR", 0},
        {"-0", "COLOR_ALPHA_NUMERIC_ERROR", 0},
        {"", "COLOR_ALPHA_NUMERIC_ERROR", 0},
        {"abc", "COLOR_ALPHA_NUMERIC_ERROR", 0},
        {"1", nullptr, 1},
        {"1.0", nullptr, 1},
        {"0.5abc", nullptr, 0.5f},
        {"1.01", "COLOR_ALPHA_ERROR", 0},
        {"2", "COLOR_ALPHA_ERROR", 0},
        {"-0.5", "COLOR_ALPHA_ERROR", 0},
    };
    std::string stored = "1.0";
    bool written = false;
    for (const Row& r : rows) {
        tap(property(page.get(), "colorAlphaButton").get());
        loop->advance(0.3);
        UIAlertView* dialog = UIAlertView::visibleAlert();
        ASSERT_TRUE(dialog) << r.typed;
        EXPECT_EQ(dialog, property<UIAlertView>(page.get(), "colorAlpha").get());
        EXPECT_EQ(dialog->title()->str(), text("COLOR_ALPHA_MESSAGE"));
        EXPECT_EQ(dialog->alertViewStyle(), UIAlertViewStylePlainTextInput);
        EXPECT_EQ(dialog->tag(), 1);
        EXPECT_EQ(dialog->textFieldAtIndex(0)->text()->str(), "");
        dialog->textFieldAtIndex(0)->setText(NSString::string(r.typed).get());
        tapAlertButton(1);
        if (r.alert) {
            EXPECT_EQ(alertShown(), std::string("Parlume / ") + text(r.alert)) << r.typed;
            tapAlertButton(0);
        } else {
            stored = r.typed;
            written = true;
            EXPECT_EQ(alertShown(), "") << r.typed;
            EXPECT_FLOAT_EQ(static_cast<float>(settings(page.get())->colorTintAlpha()), r.alpha) << r.typed;
        }
        EXPECT_EQ(present(store::kBannerColourAlpha), written) << r.typed;
        if (written) { EXPECT_EQ(contents(store::kBannerColourAlpha), stored) << r.typed; }
        EXPECT_EQ(title(page.get(), "colorAlphaButton"), "Color Alpha: " + stored) << r.typed;
    }

    // Cancel does nothing; a failed write keeps the old value.
    tap(property(page.get(), "colorAlphaButton").get());
    loop->advance(0.3);
    UIAlertView::visibleAlert()->textFieldAtIndex(0)->setText(NSString::string("0.3").get());
    tapAlertButton(0);
    EXPECT_EQ(alertShown(), "");
    removeFolder();
    tap(property(page.get(), "colorAlphaButton").get());
    loop->advance(0.3);
    UIAlertView::visibleAlert()->textFieldAtIndex(0)->setText(NSString::string("0.3").get());
    tapAlertButton(1);
    EXPECT_EQ(alertShown(), text("ERROR_SAVING") + " / \u2639");
    EXPECT_EQ(title(page.get(), "colorAlphaButton"), "Color Alpha: 0.5abc");
    EXPECT_FLOAT_EQ(static_cast<float>(settings(page.get())->colorTintAlpha()), 0.5f);
}

TEST_F(StylePageTest, UnicornSwitchAndItsFailures) {
    put(store::kBannerColour, "ff0000");
    Strong<bannerView> page = build();
    UISwitch* unicorn = switchOf(page.get(), "UnicornEffect");

    tap(unicorn);
    EXPECT_EQ(contents(store::kUnicornEffect), "Unicorn");
    ASSERT_TRUE(timerRuns(page.get()));
    loop->advance(0.1);
    EXPECT_NE(tint(page.get()), "ff0000");

    // Off: the timer stops and the tint is the stored one.
    tap(unicorn);
    EXPECT_FALSE(present(store::kUnicornEffect));
    EXPECT_FALSE(timerRuns(page.get()));
    EXPECT_EQ(tint(page.get()), "ff0000");

    // On with the folder gone: the alert, the switch back off, and not one tick.
    std::string color = contents(store::kBannerColour);
    removeFolder();
    tap(unicorn);
    EXPECT_EQ(alertShown(), text("ERROR_SAVING") + " / \u2639");
    EXPECT_FALSE(unicorn->isOn());
    EXPECT_FALSE(timerRuns(page.get()));
    loop->advance(0.5);
    EXPECT_TRUE(tintIsClear(page.get())); // the store has nothing any more
    tapAlertButton(0);

    // On, then the file deleted behind the page's back: turning off fails, on again, ticking.
    store_.createDirectory();
    tap(unicorn);
    ASSERT_TRUE(unicorn->isOn());
    std::filesystem::remove(host(store::kUnicornEffect));
    tap(unicorn);
    EXPECT_EQ(alertShown(), text("ERROR_DELETING") + " / \u2639");
    EXPECT_TRUE(unicorn->isOn());
    ASSERT_TRUE(timerRuns(page.get()));
    std::optional<std::string> before = tint(page.get());
    loop->advance(0.1);
    EXPECT_NE(tint(page.get()), before);
    (void)color;
}

TEST_F(StylePageTest, AutoColorSwitchAndItsFailures) {
    Strong<lockscreenView> page = build<lockscreenView>();
    UISwitch* autoColor = switchOf(page.get(), "AutoColor");
    Strong<UIImage> icon = property<UIImageView>(page.get(), "bannerIcon")->image();
    ASSERT_TRUE(icon);
    std::optional<std::string> iconColor = hexOf(store::dominantColor(icon.get()).get());

    tap(autoColor);
    EXPECT_EQ(contents(store::kLockScreenAutoColor), "Auto Color");
    EXPECT_FALSE(present(store::kBannerAutoColor));
    EXPECT_EQ(tint(page.get()), iconColor);

    tap(autoColor);
    EXPECT_FALSE(present(store::kLockScreenAutoColor));
    EXPECT_TRUE(tintIsClear(page.get()));

    // With a colour saved the tint stays the colour.
    put(store::kLockScreenColour, "9b59b6");
    tap(autoColor);
    EXPECT_EQ(tint(page.get()), "9b59b6");

    // Off when the file has gone: the alert and the switch on again.
    std::filesystem::remove(host(store::kLockScreenAutoColor));
    tap(autoColor);
    EXPECT_EQ(alertShown(), text("ERROR_DELETING") + " / \u2639");
    EXPECT_TRUE(autoColor->isOn());
    tapAlertButton(0);

    // On when nothing can be written: the alert and the switch off again.
    Strong<lockscreenView> other = build<lockscreenView>();
    removeFolder();
    tap(switchOf(other.get(), "AutoColor"));
    EXPECT_EQ(alertShown(), text("ERROR_SAVING") + " / \u2639");
    EXPECT_FALSE(switchOf(other.get(), "AutoColor")->isOn());
}

} // namespace
