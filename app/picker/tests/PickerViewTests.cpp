// The colour pickers as views: the swatches at their cells, the hex dialog, and a pick
// travelling from a page through the main controller's segue, the blurred presentation
// and the delegate callbacks back to the page on screen.
#include "app/pages/bannerView.h"
#include "app/pages/lockscreenView.h"
#include "app/pages/tests/ViewFixture.h"
#include "app/picker/ColorPicker.h"
#include "app/picker/ColorPickerTextExtension.h"
#include "app/shell/FacebookMenuButton.h"
#include "app/shell/SeparatorView.h"
#include "app/shell/ViewController.h"
#include "store/ColorValues.h"

#include "platform/uikit/BouncingBallsLoader.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIToolbar.h"

#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UITextField.h"

using namespace pagestest;
using objc::Strong;
using objc::operator""_sel;

namespace {

// Notes every colour handed to it, by callback.
class ColorLog : public objc::NSObject {
    OBJC_CLASS_DECLARE(ColorLog)
public:
    // The prefix records which callback arrived, so a text colour delivered through the plain one
    // would fail the comparison. A colour that hexOf cannot render is logged as "none" instead of
    // being dropped.
    void pickedColor(UIColor* c) { picked.push_back("colour " + hexOf(c).value_or("none")); }
    void pickedTextColor(UIColor* c) { picked.push_back("text " + hexOf(c).value_or("none")); }
    std::vector<std::string> picked;
};
void ColorLog::registerMethods(objc::ClassBuilder<ColorLog>& b) {
    b.method<&ColorLog::pickedColor>("pickedColor:");
    b.method<&ColorLog::pickedTextColor>("pickedTextColor:");
}
OBJC_CLASS_DEFINE(ColorLog, NSObject)

class PickerViewTest : public AppViewTest {
protected:
    template <class P>
    Strong<P> show() {
        Strong<P> picker = UIViewController::create<P>();
        objc::send(picker, "setDelegate:"_sel, static_cast<objc::Object*>(log.get()));
        window->setRootViewController(picker.get());
        return picker;
    }
    Strong<ColorLog> log = objc::make<ColorLog>();
};

TEST_F(PickerViewTest, SwatchesAtTheirCellsUnderTheStatusBar) {
    Strong<ColorPicker> picker = show<ColorPicker>();
    Strong<UIView> view = picker->view();
    ASSERT_EQ(view->frame().size.width, 320);
    ASSERT_EQ(view->subviews().size(), app::kPalette.size() + 1);
    const double P = 310.0 / 3;
    for (size_t k = 0; k < app::kPalette.size(); ++k) {
        const app::Swatch& s = app::kPalette[k];
        Strong<UIButton> b = objc::cast<UIButton>(objc::send<Strong<objc::Object>>(picker, objc::sel(s.property)));
        ASSERT_TRUE(b) << s.property;
        EXPECT_EQ(view->subviews()[k].get(), static_cast<UIView*>(b.get())) << s.property; // table order
        CGRect f = b->frame();
        EXPECT_NEAR(f.origin.x, 10 + s.column * P, 1e-9) << s.property;
        EXPECT_EQ(f.origin.y, 20 + 60 * s.row) << s.property;
        EXPECT_NEAR(f.size.width, 93.333333, 1e-5) << s.property;
        EXPECT_EQ(f.size.height, 50);
        EXPECT_EQ(hexOf(b->backgroundColor().get()), s.stored) << s.property;
        EXPECT_EQ(b->backgroundColor()->alpha(), 1);
        EXPECT_FALSE(b->currentTitle());
    }
    EXPECT_NEAR(picker->swatch(1)->frame().origin.x, 113.33, 0.01);
    EXPECT_NEAR(picker->swatch(2)->frame().origin.x, 216.67, 0.01);
    EXPECT_EQ(picker->swatch(17)->frame().origin.y, 320);
    Strong<UIButton> hex = picker->hexButton();
    EXPECT_TRUE(hex->frame() == CGRectMake(10, 380, 300, 50));
    EXPECT_EQ(hex->currentTitle()->str(), "Hex Color");
    EXPECT_EQ(view->subviews().back().get(), static_cast<UIView*>(hex.get()));
    EXPECT_EQ(hexOf(hex->backgroundColor().get()), "ffffff");
    EXPECT_DOUBLE_EQ(hex->backgroundColor()->alpha(), 0.2);

    // A tap hands back the swatch's colour and leaves the picker where it is.
    tap(picker->swatch(14).get());
    tap(picker->swatch(11).get());
    EXPECT_EQ(log->picked, (std::vector<std::string>{"colour 1abc9c", "colour ff7f00"}));
    EXPECT_EQ(window->rootViewController().get(), static_cast<UIViewController*>(picker.get()));

    Strong<ColorPickerTextExtension> text = show<ColorPickerTextExtension>();
    tap(text->swatch(0).get());
    EXPECT_EQ(log->picked.back(), "text 000000");
}

TEST_F(PickerViewTest, HexDialogAcceptsSevenCharactersWithSixDigits) {
    Strong<ColorPicker> picker = show<ColorPicker>();
    struct Row {
        const char* typed;
        const char* result;
    } rows[] = {
        {"#1ABC9C", "1abc9c"}, {"#1abc9c", "1abc9c"}, {"x1abc9c", "1abc9c"}, {"1abc9c", nullptr},
        {"", nullptr},         {"#1abc9g", nullptr},  {"# 1abc9", nullptr},  {"#12-456", nullptr},
    };
    for (const Row& r : rows) {
        log->picked.clear();
        tap(picker->hexButton().get());
        loop->advance(0.3);
        UIAlertView* dialog = UIAlertView::visibleAlert();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->title()->str(), text("COLOR_PICKER_MESSAGE"));
        EXPECT_EQ(dialog->alertViewStyle(), UIAlertViewStylePlainTextInput);
        EXPECT_EQ(dialog->buttonTitleAtIndex(0)->str(), text("CANCEL"));
        EXPECT_EQ(dialog->buttonTitleAtIndex(1)->str(), text("SAVE"));
        EXPECT_EQ(dialog->textFieldAtIndex(0)->text()->str(), "");
        Strong<UITextField> field = dialog->textFieldAtIndex(0);
        field->setText(NSString::string(r.typed).get());
        tapAlertButton(1);
        if (r.result) {
            EXPECT_EQ(log->picked, std::vector<std::string>{std::string("colour ") + r.result}) << r.typed;
            EXPECT_EQ(field->text()->str(), std::string(r.typed).substr(1));
            EXPECT_EQ(alertShown(), "");
        } else {
            EXPECT_TRUE(log->picked.empty()) << r.typed;
            EXPECT_EQ(alertShown(), "Parlume / " + text("HEX_ERROR")) << r.typed;
            EXPECT_EQ(UIAlertView::visibleAlert()->numberOfButtons(), 1);
            EXPECT_EQ(UIAlertView::visibleAlert()->buttonTitleAtIndex(0)->str(), text("OKAY"));
            tapAlertButton(0); // closes only the error alert
            EXPECT_EQ(alertShown(), "");
            EXPECT_TRUE(log->picked.empty());
        }
    }
    // Cancel hands nothing back.
    tap(picker->hexButton().get());
    loop->advance(0.3);
    UIAlertView::visibleAlert()->textFieldAtIndex(0)->setText(NSString::string("#ffffff").get());
    tapAlertButton(0);
    EXPECT_TRUE(log->picked.empty());
    EXPECT_EQ(alertShown(), "");
}

// The app's own controller from its storyboard, past the loading screen.
class PickerRoutingTest : public AppViewTest {
protected:
    void SetUp() override {
        AppViewTest::SetUp();
        Strong<UIStoryboard> board = UIStoryboard::storyboardWithName("Main");
        ASSERT_TRUE(board);
        controller = objc::cast<ViewController>(Strong<objc::Object>(board->instantiateInitialViewController()));
        ASSERT_TRUE(controller);
        window->setRootViewController(controller.get());
        // Runs the loop past the loading stage before the pages are fetched from the controller.
        loop->advance(5);
        banner = objc::cast<bannerView>(Strong<objc::Object>(controller->page(app::Page::Banner)));
        lock = objc::cast<lockscreenView>(Strong<objc::Object>(controller->page(app::Page::Lockscreen)));
        ASSERT_TRUE(banner && lock);
    }
    // The fixture's members would otherwise outlive the base TearDown, so the controller and its
    // pages are released first.
    void TearDown() override {
        controller = nullptr;
        banner = nullptr;
        lock = nullptr;
        AppViewTest::TearDown();
    }
    // Goes through the menu as a user would: open it, let the animation run, tap the entry, let
    // the page change finish. The routing tests depend on this, because a picker is bound to the
    // page on screen at the time.
    void choose(app::Page page) {
        tap(controller->navButton().get());
        loop->advance(1.1);
        tap(controller->menuButton(page).get());
        loop->advance(1.1);
        ASSERT_EQ(controller->prevV().get(), controller->page(page).get());
    }
    // Reads a property by sending its name as a selector and casts the result to T. An object of
    // another class comes back empty, so callers name the class they expect; the default suits the
    // buttons that are tapped.
    template <class T = UIView>
    static Strong<T> property(objc::Object* o, const char* name) {
        return objc::cast<T>(objc::send<Strong<objc::Object>>(o, objc::sel(name)));
    }
    Strong<ViewController> controller;
    Strong<bannerView> banner;
    Strong<lockscreenView> lock;
};

TEST_F(PickerRoutingTest, APickGoesToThePageOnScreenOverTheBlurredApp) {
    choose(app::Page::Banner);
    tap(property(banner.get(), "blurColorButton").get());
    Strong<ColorPicker> picker = property<ColorPicker>(banner.get(), "colorPicker");
    ASSERT_TRUE(picker);
    EXPECT_FALSE(property(lock.get(), "colorPicker"));
    EXPECT_EQ(picker->delegate().get(), controller.get());
    EXPECT_EQ(controller->presentedViewController().get(), static_cast<UIViewController*>(picker.get()));
    loop->advance(0.5);
    // The blurred snapshot at the back of the picker's view, the palette over it.
    Strong<UIView> view = picker->view();
    UIImageView* backdrop = objc::cast<UIImageView>(view->subviews().front().get());
    ASSERT_TRUE(backdrop);
    EXPECT_TRUE(backdrop->image());
    EXPECT_EQ(view->subviews().size(), app::kPalette.size() + 2);

    tap(picker->swatch(14).get()); // turquoise
    EXPECT_FALSE(property(banner.get(), "colorPicker"));
    loop->advance(0.6);
    EXPECT_FALSE(controller->presentedViewController());
    EXPECT_EQ(hexOf(property<UIColor>(banner.get(), "bannerColor").get()), "1abc9c");
    EXPECT_EQ(banner->groupState(app::GroupKind::BackgroundColor), app::GroupState::Pending);
    EXPECT_EQ(lock->groupState(app::GroupKind::BackgroundColor), app::GroupState::Empty);

    // A text colour on the banner page never touches the lock-screen page.
    tap(property(banner.get(), "textColorButton").get());
    Strong<ColorPickerTextExtension> textPicker = property<ColorPickerTextExtension>(banner.get(), "textColorPicker");
    ASSERT_TRUE(textPicker);
    EXPECT_FALSE(property(lock.get(), "textColorPicker"));
    loop->advance(0.5);
    tap(textPicker->swatch(5).get()); // red
    loop->advance(0.6);
    EXPECT_FALSE(property(banner.get(), "textColorPicker"));
    EXPECT_EQ(hexOf(property<UIColor>(banner.get(), "textColor").get()), "ff0000");
    EXPECT_EQ(hexOf(property<UILabel>(banner.get(), "bannerLabel")->textColor().get()), "ff0000");
    EXPECT_FALSE(property(lock.get(), "textColor"));
    EXPECT_EQ(hexOf(property<UILabel>(lock.get(), "bannerLabel")->textColor().get()), "ffffff");

    // The lock-screen page's own pick, saved to its own file.
    choose(app::Page::Lockscreen);
    tap(property(lock.get(), "textColorButton").get());
    textPicker = property<ColorPickerTextExtension>(lock.get(), "textColorPicker");
    ASSERT_TRUE(textPicker);
    loop->advance(0.5);
    tap(textPicker->swatch(16).get()); // peter river
    loop->advance(0.6);
    tap(property(lock.get(), "textColorSaveButton").get());
    EXPECT_EQ(contents(store::kLockScreenTextColour), "3498db");
    EXPECT_FALSE(present(store::kBannerTextColour));
    EXPECT_FALSE(present(store::kBannerColour));
}

TEST_F(PickerRoutingTest, NoPageOnScreenBindsNothing) {
    // The welcome page is on screen: the segue's picker goes to no page.
    objc::send(controller, "performSegueWithIdentifier:sender:"_sel, NSString::string("colorPicker").get(),
               static_cast<objc::Object*>(banner.get()));
    loop->advance(0.5);
    EXPECT_FALSE(property(banner.get(), "colorPicker"));
    EXPECT_FALSE(property(lock.get(), "colorPicker"));
    Strong<ColorPicker> picker = objc::cast<ColorPicker>(Strong<objc::Object>(controller->presentedViewController()));
    ASSERT_TRUE(picker);
    EXPECT_FALSE(picker->delegate());
    objc::send(controller, "pickedColor:"_sel, store::colorWithHexString("ffffff").get()); // nobody holds one
    EXPECT_EQ(banner->groupState(app::GroupKind::BackgroundColor), app::GroupState::Empty);
    controller->dismissViewController(false);
}

} // namespace
