#pragma once
// The app's root controller. Start-up shows a two-second loading screen, then builds the
// navigation bar, the six pages (once, kept for the process's life), the menu button, the
// respring bar and the side menu. The menu button and the menu rows drive a ShellState;
// the views mirror what it decides. The controller also binds the colour pickers to the
// page on screen and hands their colours back to it.
#include "app/picker/PickerRouting.h"
#include "app/shell/ShellLayout.h"
#include "app/shell/ShellState.h"
#include "platform/uikit/UIViewController.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

class BouncingBallsLoader;
class FacebookMenuButton;
class FAQView;
class NSString;
class SeparatorView;
class UIBarButtonItem;
class UIButton;
class UIColor;
class UIEvent;
class UILabel;
class UIToolbar;
class UIView;
class alertSoundView;
class bannerView;
class lockscreenView;
class mainView;
class notificationView;

class ViewController : public UIViewController {
    OBJC_CLASS_DECLARE(ViewController)
public:
    ViewController();
    ~ViewController() override;

    // Start-up, each step calling the next through the runtime: "viewDidLoad" (the content
    // view, then loadBackgroundImage), "loadBackgroundImage" (the loading screen and its
    // fades; at their end loadNavigationBackLayer, then the bar fades in and the loader
    // goes), "loadNavigationBackLayer" (the bar and the six pages, then loadNavTitle),
    // "loadNavTitle" (title, menu button, respring bar, the welcome page slides in, then
    // loadSettings), "loadSettings" (the side menu).
    void viewDidLoad();
    void loadBackgroundImage();
    void loadNavigationBackLayer();
    void loadNavTitle();
    void loadSettings();
    // "didReceiveMemoryWarning": the base class's only.
    void didReceiveMemoryWarning();

    // "settingsClicked:withEvent:": the menu button (tag 0) opens or closes the menu; a row
    // (tags 1–6) closes it and brings its page. A tap count other than 1 does nothing.
    void settingsClickedWithEvent(UIButton* sender, UIEvent* event);
    // "bringView:andRemove:": in one 1.0 s slide, show moves left by W, hide (may be null)
    // right by W.
    void bringViewAndRemove(UIView* show, UIView* hide);
    // "selectedMenuButton", "unselectedMenuButton": the row colours.
    objc::Strong<UIColor> selectedMenuButton();
    objc::Strong<UIColor> unselectedMenuButton();

    // "showRespring", "hideRespring": the respring bar's alpha to 1 or 0 at once.
    // "respringClicked": runs the device's killall for SpringBoard and waits for it.
    void showRespring();
    void hideRespring();
    void respringClicked();

    // The colour pickers: "prepareForSegue:sender:" binds the picker of "colorPicker" or
    // "textColorPicker" to the page on screen (banner or lock-screen page) and becomes its
    // delegate; "pickedColor:" and "pickedTextColor:" dismiss it and hand the colour to the
    // page that holds it, then clear the page's property.
    void prepareForSegueSender(UIStoryboardSegue* segue, objc::Object* sender);
    void pickedColor(UIColor* color);
    void pickedTextColor(UIColor* color);

    // Properties, registered as getters under their names: "settingsView", "contentView",
    // "separatorView0" … "separatorView6", "navBarBackLayer", "loader", "navButton",
    // "prevButton", "mainButton", "bannerButton", "lockscreenButton", "notificationButton",
    // "alertSoundButton", "FAQButton", "navBarTitle", "mainV", "bannerV", "lockscreenV",
    // "notificationV", "alertsoundV", "faqV", "prevV", "respringBar", "respringButton".
    objc::Strong<UIView> settingsView();
    objc::Strong<UIView> contentView();
    objc::Strong<SeparatorView> separatorView(int k) const;
    objc::Strong<UIView> navBarBackLayer();
    objc::Strong<BouncingBallsLoader> loader();
    objc::Strong<FacebookMenuButton> navButton();
    objc::Strong<UIButton> prevButton();
    objc::Strong<UIButton> menuButton(app::Page page) const; // mainButton … FAQButton
    objc::Strong<UILabel> navBarTitle();
    objc::Strong<UIView> page(app::Page page) const; // mainV … faqV
    objc::Strong<UIView> prevV();
    objc::Strong<UIToolbar> respringBar();
    objc::Strong<UIBarButtonItem> respringButton();
    // The two loading labels (they stay in the content view after their fade).
    UILabel* loadingTitleLabel() const { return loadingTitle_.get(); }
    UILabel* loadingSubtitleLabel() const { return loadingSubtitle_.get(); }
    // The state the views mirror; null before viewDidLoad.
    const app::ShellState* shellState() const { return state_.get(); }

private:
    // The page that prevV is, if it is one of the six.
    std::optional<app::Page> pageOf(const UIView* view) const;
    void pickerReturned(app::PickerKind kind, UIColor* color);

    objc::Strong<UIView> settingsView_;                     // the side menu, behind the content
    objc::Strong<UIView> contentView_;                      // labels, pages and the navigation bar
    std::array<objc::Strong<SeparatorView>, 7> separators_; // separatorView0 … separatorView6
    objc::Strong<UIView> navBarBackLayer_;                  // the navigation bar
    objc::Strong<BouncingBallsLoader> loader_;              // the loading screen's indicator
    objc::Strong<FacebookMenuButton> navButton_;            // opens and closes the menu
    objc::Strong<UIButton> prevButton_;                     // the row of the page on screen
    std::array<objc::Strong<UIButton>, 6> rows_;            // mainButton … FAQButton, by tag − 1
    objc::Strong<UILabel> navBarTitle_;                     // the navigation bar's title
    std::array<objc::Strong<UIView>, 6> pages_;             // mainV … faqV, by tag − 1
    objc::Strong<UIView> prevV_;                            // the page on screen
    objc::Strong<UIToolbar> respringBar_;                   // carries respringButton
    objc::Strong<UIBarButtonItem> respringButton_;          // the refresh item
    objc::Strong<UILabel> loadingTitle_;                    // "Parlume" on the loading screen
    objc::Strong<UILabel> loadingSubtitle_;                 // the build's subtitle under it
    std::unique_ptr<app::ShellState> state_;                // what the views mirror
    app::ShellLayout layout_{0, 0, 0};                      // W, H and S, set by viewDidLoad
};
