#include "ViewController.h"

#include "app/pages/alertSoundView.h"
#include "app/pages/bannerView.h"
#include "app/pages/lockscreenView.h"
#include "app/pages/notificationView.h"
#include "app/shell/BuildSettings.h"
#include "app/shell/FAQView.h"
#include "app/shell/FacebookMenuButton.h"
#include "app/shell/SeparatorView.h"
#include "app/shell/mainView.h"
#include "store/PreferenceStore.h"

#include "platform/foundation/MobileGestalt.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBlock.h"
#include "platform/foundation/NSSet.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Process.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/BouncingBallsLoader.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIVisualEffectView.h"

using objc::Strong;
using objc::operator""_sel;

namespace {

// How long the navigation bar takes to appear once the interface is built.
constexpr double kNavBarFadeIn = 0.5;

// Index of a page in the controller's arrays: its row's tag − 1.
size_t slot(app::Page page) { return static_cast<size_t>(page) - 1; }

Strong<UIColor> color(const app::WhiteAlpha& c) { return UIColor::colorWithWhite(c.white, c.alpha); }

// A label of the shell: white, centred, on a clear background, in the shell's font.
Strong<UILabel> shellLabel(CGRect frame, double size, NSString* text) {
    auto label = makeView<UILabel>(frame);
    objc::send(label, "setFont:"_sel, UIFont::fontWithName(app::kShellFont, size).get());
    objc::send(label, "setTextColor:"_sel, UIColor::whiteColor().get());
    objc::send(label, "setBackgroundColor:"_sel, UIColor::clearColor().get());
    objc::send(label, "setTextAlignment:"_sel, static_cast<long>(NSTextAlignmentCenter));
    objc::send(label, "setText:"_sel, text);
    return label;
}

// Adds to the frame the view holds when the block runs. During a running slide that frame is
// already the end value, so successive moves add up: +160 followed by -160 returns to the start. A
// null view is accepted because the first page switch has nothing to hide.
void moveX(UIView* view, double dx) {
    if (!view) return;
    CGRect f = objc::send<CGRect>(view, "frame"_sel);
    f.origin.x += dx;
    objc::send(view, "setFrame:"_sel, f);
}

// The page properties and callbacks of one kind of picker.
struct PickerSelectors {
    objc::SEL getter;   // "colorPicker"
    objc::SEL setter;   // "setColorPicker:"
    objc::SEL returned; // "colorPickerReturnedWithColor:"
};
PickerSelectors selectorsFor(app::PickerKind kind) {
    if (kind == app::PickerKind::Color) return {"colorPicker"_sel, "setColorPicker:"_sel, "colorPickerReturnedWithColor:"_sel};
    return {"textColorPicker"_sel, "setTextColorPicker:"_sel, "colorPickerReturnedWithTextColor:"_sel};
}

template <class T>
Strong<UIView> makePage(CGRect frame) {
    return makeView<T>(frame);
}

// A runtime getter receives no more than the object and the selector, so the index is fixed at
// compile time, with one instantiation per property name. The cast holds because these functions
// are registered on ViewController's own class.
template <int K>
Strong<objc::Object> separatorGetter(objc::Object* self, objc::SEL) {
    return Strong<objc::Object>(static_cast<ViewController*>(self)->separatorView(K));
}
template <app::Page P>
Strong<objc::Object> pageGetter(objc::Object* self, objc::SEL) {
    return Strong<objc::Object>(static_cast<ViewController*>(self)->page(P));
}
template <app::Page P>
Strong<objc::Object> rowGetter(objc::Object* self, objc::SEL) {
    return Strong<objc::Object>(static_cast<ViewController*>(self)->menuButton(P));
}

} // namespace

// Binds selector names to the C++ methods. The build stages, the button actions and the respring
// item reach their methods through these names, so a name changed here must also change where it
// is sent, including its colons.
void ViewController::registerMethods(objc::ClassBuilder<ViewController>& b) {
    b.method<&ViewController::viewDidLoad>("viewDidLoad");
    b.method<&ViewController::loadBackgroundImage>("loadBackgroundImage");
    b.method<&ViewController::loadNavigationBackLayer>("loadNavigationBackLayer");
    b.method<&ViewController::loadNavTitle>("loadNavTitle");
    b.method<&ViewController::loadSettings>("loadSettings");
    b.method<&ViewController::didReceiveMemoryWarning>("didReceiveMemoryWarning");
    b.method<&ViewController::settingsClickedWithEvent>("settingsClicked:withEvent:");
    b.method<&ViewController::bringViewAndRemove>("bringView:andRemove:");
    b.method<&ViewController::selectedMenuButton>("selectedMenuButton");
    b.method<&ViewController::unselectedMenuButton>("unselectedMenuButton");
    b.method<&ViewController::showRespring>("showRespring");
    b.method<&ViewController::hideRespring>("hideRespring");
    b.method<&ViewController::respringClicked>("respringClicked");
    // UIKit sends this name before a storyboard segue runs, which is where the pickers get
    // connected.
    b.method<&ViewController::prepareForSegueSender>("prepareForSegue:sender:");
    b.method<&ViewController::pickedColor>("pickedColor:");
    b.method<&ViewController::pickedTextColor>("pickedTextColor:");

    b.method<&ViewController::settingsView>("settingsView");
    b.method<&ViewController::contentView>("contentView");
    b.method<&ViewController::navBarBackLayer>("navBarBackLayer");
    b.method<&ViewController::loader>("loader");
    b.method<&ViewController::navButton>("navButton");
    b.method<&ViewController::prevButton>("prevButton");
    b.method<&ViewController::navBarTitle>("navBarTitle");
    b.method<&ViewController::prevV>("prevV");
    b.method<&ViewController::respringBar>("respringBar");
    b.method<&ViewController::respringButton>("respringButton");
    // Numbered and per-page properties, one getter each.
    b.function("separatorView0", &separatorGetter<0>);
    b.function("separatorView1", &separatorGetter<1>);
    b.function("separatorView2", &separatorGetter<2>);
    b.function("separatorView3", &separatorGetter<3>);
    b.function("separatorView4", &separatorGetter<4>);
    b.function("separatorView5", &separatorGetter<5>);
    b.function("separatorView6", &separatorGetter<6>);
    b.function("mainV", &pageGetter<app::Page::Main>);
    b.function("bannerV", &pageGetter<app::Page::Banner>);
    b.function("lockscreenV", &pageGetter<app::Page::Lockscreen>);
    b.function("notificationV", &pageGetter<app::Page::Notification>);
    b.function("alertsoundV", &pageGetter<app::Page::AlertSound>);
    b.function("faqV", &pageGetter<app::Page::FAQ>);
    b.function("mainButton", &rowGetter<app::Page::Main>);
    b.function("bannerButton", &rowGetter<app::Page::Banner>);
    b.function("lockscreenButton", &rowGetter<app::Page::Lockscreen>);
    b.function("notificationButton", &rowGetter<app::Page::Notification>);
    b.function("alertSoundButton", &rowGetter<app::Page::AlertSound>);
    b.function("FAQButton", &rowGetter<app::Page::FAQ>);
}
OBJC_CLASS_DEFINE(ViewController, UIViewController)

ViewController::ViewController() = default;
ViewController::~ViewController() = default;

Strong<UIView> ViewController::settingsView() { return settingsView_; }
Strong<UIView> ViewController::contentView() { return contentView_; }
Strong<UIView> ViewController::navBarBackLayer() { return navBarBackLayer_; }
Strong<BouncingBallsLoader> ViewController::loader() { return loader_; }
Strong<FacebookMenuButton> ViewController::navButton() { return navButton_; }
Strong<UIButton> ViewController::prevButton() { return prevButton_; }
Strong<UILabel> ViewController::navBarTitle() { return navBarTitle_; }
Strong<UIView> ViewController::prevV() { return prevV_; }
Strong<UIToolbar> ViewController::respringBar() { return respringBar_; }
Strong<UIBarButtonItem> ViewController::respringButton() { return respringButton_; }

// Valid indexes run from 0 to 6. Outside them the answer is null, as it is for a valid index
// before loadSettings has filled the array.
Strong<SeparatorView> ViewController::separatorView(int k) const {
    return k >= 0 && k < static_cast<int>(separators_.size()) ? separators_[static_cast<size_t>(k)] : Strong<SeparatorView>();
}
Strong<UIButton> ViewController::menuButton(app::Page page) const { return rows_[slot(page)]; }
// Null until loadNavigationBackLayer has created the pages.
Strong<UIView> ViewController::page(app::Page page) const { return pages_[slot(page)]; }

// The inverse of page(): it compares object identity over the six rows. Null is turned away first
// because slots not yet filled are null too, and it would otherwise match the first of them.
std::optional<app::Page> ViewController::pageOf(const UIView* view) const {
    if (!view) return std::nullopt;
    for (const app::MenuRow& row : app::kMenuRows)
        if (pages_[slot(row.page)].get() == view) return row.page;
    return std::nullopt;
}

// Start-up

void ViewController::viewDidLoad() {
    objc::sendSuper(this, ViewController::classObject(), "viewDidLoad"_sel);
    // The app may be the first to use the preference folder; a failure shows later, per file.
    store::PreferenceStore().createDirectory();

    Strong<UIView> root = view();
    CGRect frame = objc::send<CGRect>(root, "frame"_sel);
    double statusBar = objc::send<CGRect>(UIApplication::sharedApplication(), "statusBarFrame"_sel).size.height;
    layout_ = app::ShellLayout(frame.size.width, frame.size.height, statusBar);
    state_ = std::make_unique<app::ShellState>(layout_.width, app::localized(app::kWelcomeTitleKey));

    objc::send(root, "setBackgroundColor:"_sel, UIColor::clearColor().get());
    contentView_ = makeView<UIView>(objc::send<CGRect>(root, "bounds"_sel));
    CALayer* layer = contentView_->layerPtr();
    layer->setShadowColor(UIColor::blackColor().get());
    layer->setShadowOffset({0, 0});
    layer->setShadowOpacity(1.0f);
    layer->setShadowRadius(10);
    // Index 1: above the side menu that loadSettings puts at index 0.
    objc::send(root, "insertSubview:atIndex:"_sel, contentView_.get(), 1L);
    objc::send(this, "loadBackgroundImage"_sel);
}

void ViewController::loadBackgroundImage() {
    Strong<UIView> root = view();
    loadingTitle_ = shellLabel(layout_.loadingTitle(), app::kLoadingTitleSize, NSString::string(app::kLoadingTitle));
    loadingSubtitle_ = shellLabel(layout_.loadingSubtitle(), app::kLoadingSubtitleSize, NSString::string(app::kLoadingSubtitle));
    objc::send(contentView_, "addSubview:"_sel, loadingTitle_.get());
    objc::send(contentView_, "addSubview:"_sel, loadingSubtitle_.get());
    // Both labels start transparent, which gives the first animation a value to fade in from.
    objc::send(loadingTitle_, "setAlpha:"_sel, 0.0);
    objc::send(loadingSubtitle_, "setAlpha:"_sel, 0.0);

    // The loader gets the root view rather than the content view, and it stays until the
    // navigation bar has faded in.
    loader_ = BouncingBallsLoader::create(root.get());
    objc::send(loader_, "setJumpHeight:"_sel, app::kLoaderJumpHeight);
    objc::send(loader_, "setZoom:"_sel, app::kLoaderZoom);
    objc::send(loader_, "setSeparation:"_sel, app::kLoaderSeparation);
    objc::send(loader_, "setText:"_sel, NSString::string(app::kLoaderText).get());
    objc::send(loader_, "show"_sel);

    // The picture scaled to the screen once, then tiled from the content view's origin.
    CGSize size = objc::send<CGRect>(root, "frame"_sel).size;
    if (Strong<UIImage> picture = UIImage::imageNamed("Background.png")) {
        // A scale of 0 means the screen's own scale, and false keeps transparency. The result must
        // be read before the context is ended, and the end call must run once for this begin. If
        // the picture is not found, the whole step is skipped and the background stays unset.
        UIGraphicsBeginImageContextWithOptions(size, false, 0);
        picture->drawInRect({{0, 0}, size});
        Strong<UIImage> scaled = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        if (scaled) objc::send(contentView_, "setBackgroundColor:"_sel, UIColor::colorWithPatternImage(scaled.get()).get());
    }

    // The completion blocks hold this reference, so the controller stays alive until the loading
    // sequence has finished.
    Strong<ViewController> self(this);
    Strong<UILabel> title = loadingTitle_, subtitle = loadingSubtitle_;
    // Makes animation blocks: fade(1.0) returns a block that sets both labels to 1, fade(0.0) one
    // that sets them to 0. It captures the labels, not the controller.
    auto fade = [title, subtitle](double alpha) {
        return [title, subtitle, alpha] {
            objc::send(title, "setAlpha:"_sel, alpha);
            objc::send(subtitle, "setAlpha:"_sel, alpha);
        };
    };
    // The timeline is about 1 s of fade-in, 1 s of fade-out, the building of the interface, then
    // 0.5 s for the bar, after which the loader goes. The completion flags are ignored, so the
    // interface is built even when an animation is cut short.
    UIView::animateWithDurationDelayOptionsAnimationsCompletion(
        app::kLoadingFadeIn, 0, UIViewAnimationOptionCurveEaseIn, fade(1.0), [self, fade](bool) {
            UIView::animateWithDurationDelayOptionsAnimationsCompletion(
                app::kLoadingFadeOut, 0, UIViewAnimationOptionCurveEaseOut, fade(0.0), [self](bool) {
                    // Has to run before the next line, since it creates the navBarBackLayer_ that
                    // is read there. The call returns after the pages, the title and the side menu
                    // have been made as well.
                    objc::send(self, "loadNavigationBackLayer"_sel);
                    Strong<UIView> bar = self->navBarBackLayer_;
                    Strong<BouncingBallsLoader> loader = self->loader_;
                    UIView::animateWithDuration(
                        kNavBarFadeIn, [bar] { objc::send(bar, "setAlpha:"_sel, 1.0); },
                        [loader](bool) { objc::send(loader, "remove"_sel); });
                });
        });
}

void ViewController::loadNavigationBackLayer() {
    navBarBackLayer_ = makeView<UIView>(layout_.navigationBar());
    objc::send(navBarBackLayer_, "setBackgroundColor:"_sel, UIColor::colorWithWhite(1.0, 0.2).get());
    auto hairline = makeView<UIView>(layout_.navBarHairline());
    objc::send(hairline, "setBackgroundColor:"_sel, UIColor::colorWithWhite(1.0, 0.4).get());
    objc::send(hairline, "setUserInteractionEnabled:"_sel, false);
    objc::send(navBarBackLayer_, "addSubview:"_sel, hairline.get());
    CALayer* layer = navBarBackLayer_->layerPtr();
    layer->setShadowColor(UIColor::blackColor().get());
    layer->setShadowOffset({0, 5});
    layer->setShadowOpacity(1.0f);
    layer->setMasksToBounds(false);
    // Hidden until the interface is built; it fades in when the loading screen is over.
    objc::send(navBarBackLayer_, "setAlpha:"_sel, 0.0);
    objc::send(contentView_, "addSubview:"_sel, navBarBackLayer_.get());

    // The six pages, in their menu order, each built as soon as it is made and put behind
    // the subtitle label, in front of the pages before it.
    using PageMaker = Strong<UIView> (*)(CGRect);
    const std::pair<app::Page, PageMaker> makers[] = {
        {app::Page::Main, &makePage<mainView>},
        {app::Page::Banner, &makePage<bannerView>},
        {app::Page::Lockscreen, &makePage<lockscreenView>},
        {app::Page::Notification, &makePage<notificationView>},
        {app::Page::AlertSound, &makePage<alertSoundView>},
        {app::Page::FAQ, &makePage<FAQView>},
    };
    for (const auto& [which, make] : makers) {
        Strong<UIView> v = make(layout_.page());
        pages_[slot(which)] = v;
        objc::send(v, "loadingStage"_sel);
        objc::send(contentView_, "insertSubview:belowSubview:"_sel, v.get(), loadingSubtitle_.get());
    }

    objc::send(this, "loadNavTitle"_sel);
}

// Third stage: it fills the bar made by loadNavigationBackLayer and needs the pages in place,
// because it also slides in the welcome page.
void ViewController::loadNavTitle() {
    navBarTitle_ = shellLabel(layout_.navBarTitle(), app::kNavTitleSize, NSString::string(state_->title()).get());
    objc::send(navBarBackLayer_, "addSubview:"_sel, navBarTitle_.get());

    navButton_ = makeView<FacebookMenuButton>(layout_.navButton());
    // Tag 0 tells the menu button apart from the rows, tagged 1 to 6, which send the same action.
    objc::send(navButton_, "setTag:"_sel, app::kMenuButtonTag);
    // The action form with an event is needed because the handler reads the tap count from the
    // event's touch.
    objc::send(navButton_, "addTarget:action:forControlEvents:"_sel, static_cast<objc::Object*>(this),
               "settingsClicked:withEvent:"_sel, static_cast<unsigned long>(UIControlEventTouchUpInside));
    objc::send(navBarBackLayer_, "addSubview:"_sel, navButton_.get());

    // The respring bar: an invisible toolbar with the white refresh item, shown only on
    // the Notification page.
    respringBar_ = makeView<UIToolbar>(layout_.respringBar());
    // An empty image replaces the background the toolbar would otherwise draw.
    objc::send(respringBar_, "setBackgroundImage:forToolbarPosition:barMetrics:"_sel, objc::make<UIImage>().get(),
               static_cast<long>(UIBarPositionAny), static_cast<long>(UIBarMetricsDefault));
    objc::send(respringBar_, "setTintColor:"_sel, UIColor::whiteColor().get());
    objc::send(respringBar_, "setBackgroundColor:"_sel, UIColor::clearColor().get());
    // Clipping also removes the thin shadow line a toolbar draws just outside its upper edge.
    objc::send(respringBar_, "setClipsToBounds:"_sel, true);
    // Can run only once respringBar_ exists. It matches the state, which starts with the respring
    // bar hidden.
    objc::send(this, "hideRespring"_sel);
    respringButton_ = UIBarButtonItem::withSystemItem(app::kRespringSystemItem, this, "respringClicked"_sel);
    objc::send(respringBar_, "setItems:"_sel, NSArray::arrayWithObjects({respringButton_}).get());
    objc::send(navBarBackLayer_, "addSubview:"_sel, respringBar_.get());

    // Moves the welcome page from W to 0 in the state, and the next call does the same on screen.
    // A second start would push the page another W to the left.
    app::PageSwitch welcome = state_->start();
    objc::send(this, "bringView:andRemove:"_sel, page(welcome.show).get(),
               welcome.hide ? page(*welcome.hide).get() : static_cast<UIView*>(nullptr));
    // prevV_ must follow the state's current page: prepareForSegueSender works out from it which
    // page a picker belongs to.
    prevV_ = page(welcome.show);

    objc::send(this, "loadSettings"_sel);
}

void ViewController::loadSettings() {
    Strong<UIView> root = view();
    settingsView_ = makeView<UIView>(objc::send<CGRect>(root, "bounds"_sel));
    objc::send(settingsView_, "setBackgroundColor:"_sel, UIColor::clearColor().get());
    objc::send(root, "insertSubview:atIndex:"_sel, settingsView_.get(), 0L);

    auto icon = UIImageView::create(UIImage::imageNamed("Settings.png").get());
    objc::send(icon, "setFrame:"_sel, layout_.menuIcon());
    objc::send(settingsView_, "addSubview:"_sel, icon.get());
    auto deviceName = shellLabel(layout_.deviceName(), app::kDeviceNameSize, MGCopyAnswer("ComputerName").get());
    objc::send(settingsView_, "addSubview:"_sel, deviceName.get());

    auto header = UIVisualEffectView::create(UIBlurEffect::effectWithStyle(UIBlurEffectStyleLight).get());
    objc::send(header, "setFrame:"_sel, layout_.menuHeader());
    auto panel = makeView<UIView>(layout_.menuPanel());
    objc::send(panel, "setBackgroundColor:"_sel, app::darkBGColor().get());
    objc::send(settingsView_, "insertSubview:atIndex:"_sel, panel.get(), 0L);
    objc::send(settingsView_, "insertSubview:atIndex:"_sel, header.get(), 0L);

    Strong<UIColor> unselected = objc::cast<UIColor>(objc::send<Strong<objc::Object>>(this, "unselectedMenuButton"_sel));
    Strong<UIFont> rowFont = UIFont::fontWithName(app::kShellFont, app::kMenuRowTitleSize);
    for (int k = 0; k < 6; ++k) {
        const app::MenuRow& row = app::kMenuRows[static_cast<size_t>(k)];
        separators_[static_cast<size_t>(k)] = makeView<SeparatorView>(layout_.separator(k));
        objc::send(settingsView_, "addSubview:"_sel, separators_[static_cast<size_t>(k)].get());

        Strong<UIButton> button = UIButton::buttonWithType(UIButtonTypeCustom);
        objc::send(button, "setFrame:"_sel, layout_.menuRow(k));
        objc::send(button, "setTitle:forState:"_sel, NSString::string(row.title).get(),
                   static_cast<unsigned long>(UIControlStateNormal));
        objc::send(objc::send<Strong<objc::Object>>(button, "titleLabel"_sel), "setFont:"_sel, rowFont.get());
        objc::send(button, "setTag:"_sel, row.tag);
        objc::send(button, "addTarget:action:forControlEvents:"_sel, static_cast<objc::Object*>(this),
                   "settingsClicked:withEvent:"_sel, static_cast<unsigned long>(UIControlEventTouchUpInside));
        objc::send(button, "setBackgroundColor:"_sel, unselected.get());
        objc::send(settingsView_, "addSubview:"_sel, button.get());
        rows_[slot(row.page)] = button;
    }
    separators_[6] = makeView<SeparatorView>(layout_.separator(6));
    objc::send(settingsView_, "addSubview:"_sel, separators_[6].get());

    prevButton_ = rows_[slot(static_cast<app::Page>(state_->currentRowTag()))];
    objc::send(prevButton_, "setBackgroundColor:"_sel, objc::send<Strong<objc::Object>>(this, "selectedMenuButton"_sel).get());
}

void ViewController::didReceiveMemoryWarning() {
    objc::sendSuper(this, ViewController::classObject(), "didReceiveMemoryWarning"_sel);
}

// The menu

void ViewController::settingsClickedWithEvent(UIButton* sender, UIEvent* event) {
    // A tap has no effect until viewDidLoad has created the state.
    if (!state_ || !sender) return;
    // Stays 0 when there is no event or no touch. ShellState accepts a count of 1 alone, so such a
    // call is ignored.
    long tapCount = 0;
    if (event)
        if (Strong<NSSet> touches = event->allTouches())
            if (UITouch* touch = objc::cast<UITouch>(touches->anyObject().get())) tapCount = touch->tapCount();
    // On return the state has already moved on. The changes in tap must therefore all be applied
    // below, or the views and the state drift apart.
    app::MenuTap tap = state_->settingsClicked(objc::send<long>(sender, "tag"_sel), tapCount);
    if (tap.kind == app::MenuTap::Kind::Ignored) return;

    Strong<UIView> content = contentView_;
    if (tap.kind == app::MenuTap::Kind::MenuToggle) {
        objc::send(navButton_, "setSelected:"_sel, tap.buttonSelected);
        // The block keeps the content view alive and moves it by a relative step: with W = 320,
        // opening adds 160 and closing takes 160 away.
        UIView::animateWithDuration(app::kSlideDuration, [content, dx = tap.contentDx] { moveX(content.get(), dx); });
        return;
    }

    // The old row is reset before the new one is highlighted. When the current row is tapped again
    // both are the same button, and the reverse order would leave it looking unselected.
    objc::send(prevButton_, "setBackgroundColor:"_sel, objc::send<Strong<objc::Object>>(this, "unselectedMenuButton"_sel).get());
    objc::send(navBarTitle_, "setText:"_sel, NSString::string(tap.title).get());
    objc::send(sender, "setBackgroundColor:"_sel, objc::send<Strong<objc::Object>>(this, "selectedMenuButton"_sel).get());
    prevButton_ = sender;
    objc::send(navButton_, "setSelected:"_sel, tap.buttonSelected);
    // Sets the bar's alpha at once, outside the slide animations.
    objc::send(this, tap.respringShown ? "showRespring"_sel : "hideRespring"_sel);
    UIView::animateWithDuration(app::kSlideDuration, [content, dx = tap.contentDx] { moveX(content.get(), dx); });
    // Choosing the current page again passes the same view twice; the moves by -W and +W cancel
    // and the page stays where it is.
    if (tap.pageSwitch)
        objc::send(this, "bringView:andRemove:"_sel, page(tap.pageSwitch->show).get(),
                   tap.pageSwitch->hide ? page(*tap.pageSwitch->hide).get() : static_cast<UIView*>(nullptr));
    prevV_ = page(tap.page);
}

// Slides one page in and another out within a single animation. With W = 320 the shown page goes
// from 320 to 0 and the hidden one from 0 to 320. The block owns both views and a copy of the
// width, so it needs nothing from the controller. At start-up hide is null and moveX skips it.
void ViewController::bringViewAndRemove(UIView* show, UIView* hide) {
    Strong<UIView> in(show), out(hide);
    double w = layout_.width;
    UIView::animateWithDuration(app::kSlideDuration, [in, out, w] {
        moveX(in.get(), -w);
        moveX(out.get(), w);
    });
}

Strong<UIColor> ViewController::selectedMenuButton() { return color(app::kSelectedMenuButton); }
Strong<UIColor> ViewController::unselectedMenuButton() { return color(app::kUnselectedMenuButton); }

// Respring

void ViewController::showRespring() { objc::send(respringBar_, "setAlpha:"_sel, 1.0); }
// UIKit sends no touches to a view with alpha 0, so hiding the bar also disables its button.
void ViewController::hideRespring() { objc::send(respringBar_, "setAlpha:"_sel, 0.0); }

void ViewController::respringClicked() {
    // SpringBoard restarts with the extension reading the new settings; the wait blocks
    // the app until killall is done, and nothing is shown either way.
    std::vector<std::string> argv(app::kRespringArguments.begin(), app::kRespringArguments.end());
    pid_t pid = 0;
    // The wait is tied to a successful start, because otherwise pid names no child. The null
    // argument means the exit status is not looked at.
    if (posix_spawn_device(&pid, app::kRespringProgram, argv) == 0) waitpid_device(pid, nullptr);
}

// The colour pickers

void ViewController::prepareForSegueSender(UIStoryboardSegue* segue, objc::Object*) {
    if (!segue) return;
    Strong<NSString> identifier = segue->identifier();
    std::optional<app::PickerKind> kind = app::pickerKindForSegue(identifier ? identifier->str() : "");
    // Segues that do not lead to a picker pass through with nothing changed.
    if (!kind) return;
    // The current page comes from prevV_, and any step without an answer ends the method: an
    // unknown view, or a page for which pickerOwner gives none.
    std::optional<app::Page> current = pageOf(prevV_.get());
    std::optional<app::Page> owner = current ? app::pickerOwner(*current) : std::nullopt;
    if (!owner) return;
    Strong<UIViewController> picker = segue->destinationViewController();
    // Storing the picker on its page does more than keep a reference: pickerReturned later
    // recognises the receiving page by it.
    objc::send(page(*owner), selectorsFor(*kind).setter, picker.get());
    // The controller becomes the delegate itself, so picked colours arrive at pickedColor or
    // pickedTextColor here and are passed on to the page.
    objc::send(picker, "setDelegate:"_sel, static_cast<objc::Object*>(this));
}

void ViewController::pickedColor(UIColor* color) { pickerReturned(app::PickerKind::Color, color); }
void ViewController::pickedTextColor(UIColor* color) { pickerReturned(app::PickerKind::TextColor, color); }

// Second half of the picker flow: it finds the page that holds a picker of this kind, closes the
// picker, passes the colour on and clears the property. When neither page qualifies, nothing is
// dismissed or stored.
void ViewController::pickerReturned(app::PickerKind kind, UIColor* color) {
    PickerSelectors s = selectorsFor(kind);
    // A picker property that is not null marks an open picker. Just Banner and Lockscreen are
    // asked, so another page with pickers would have to be added to this choice.
    auto holds = [&](app::Page p) { return objc::send<Strong<objc::Object>>(page(p), s.getter) != nullptr; };
    std::optional<app::Page> recipient = app::pickerRecipient(holds(app::Page::Banner), holds(app::Page::Lockscreen));
    if (!recipient) return;
    Strong<UIView> holder = page(*recipient);
    // The local reference keeps the picker alive to the end of the method, even after the holder's
    // property has been cleared.
    Strong<objc::Object> picker = objc::send<Strong<objc::Object>>(holder, s.getter);
    objc::send(picker, "dismissViewControllerAnimated:completion:"_sel, true, static_cast<NSBlock*>(nullptr));
    objc::send(holder, s.returned, color);
    // Cleared last, so the page can still read its picker while handling the colour. Left set, it
    // would make this page look like a holder when the next picker returns, and that colour could
    // go to the wrong page.
    objc::send(holder, s.setter, static_cast<objc::Object*>(nullptr));
}
