#pragma once
// A modal message with buttons, and optionally text fields, over a dimmed window.
//
// The cancel button, when there is one, has index 0 and the other buttons follow from 1 in
// the order given; without one they count from 0. A tap on a button sends the delegate
// "alertView:clickedButtonAtIndex:" (if it responds), then the alert fades out over 0.2 s
// and the delegate hears "alertView:didDismissWithButtonIndex:" (if it responds). Only one
// alert is on screen at a time: one shown while another is up (or waiting) waits for its
// turn and appears when those before it have gone.
//
// Delegate methods, all optional, as the runtime sends them (the index is a long):
//   "willPresentAlertView:", "didPresentAlertView:" (alert)
//   "alertView:clickedButtonAtIndex:", "alertView:willDismissWithButtonIndex:",
//   "alertView:didDismissWithButtonIndex:" (alert, index)
#include "platform/uikit/UIView.h"

#include <initializer_list>
#include <string>
#include <vector>

class NSArray;
class NSString;
class UILabel;
class UITextField;
class _UIAlertOverlayView;

enum UIAlertViewStyle : long {
    UIAlertViewStyleDefault = 0,
    UIAlertViewStyleSecureTextInput = 1,       // one secure field
    UIAlertViewStylePlainTextInput = 2,        // one plain field
    UIAlertViewStyleLoginAndPasswordInput = 3, // a plain login field, then a secure password field
};

class UIAlertView : public UIView {
    OBJC_CLASS_DECLARE(UIAlertView)
public:
    UIAlertView();
    ~UIAlertView() override;

    // "initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:" — the other
    // titles travel as an NSArray of NSString (null for none); a null cancel title means no
    // cancel button. The delegate is not retained.
    objc::Strong<objc::Object> initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(NSString* title, NSString* message,
                                                                                              objc::Object* delegate,
                                                                                              NSString* cancelButtonTitle,
                                                                                              NSArray* otherButtonTitles);
    // The same in C++: make<UIAlertView>() then the initialiser through the runtime; in the
    // UTF-8 form an empty cancel title means no cancel button.
    static objc::Strong<UIAlertView> create(NSString* title, NSString* message, objc::Object* delegate,
                                            NSString* cancelButtonTitle, std::initializer_list<NSString*> otherButtonTitles = {});
    static objc::Strong<UIAlertView> create(std::string_view title, std::string_view message, objc::Object* delegate,
                                            std::string_view cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

    // "title", "setTitle:", "message", "setMessage:".
    objc::Strong<NSString> title();
    void setTitle(NSString* title);
    objc::Strong<NSString> message();
    void setMessage(NSString* message);
    // "delegate", "setDelegate:".
    objc::Strong<objc::Object> delegate();
    void setDelegate(objc::Object* delegate);
    // "alertViewStyle", "setAlertViewStyle:" with a UIAlertViewStyle; the fields are made
    // (empty) when the style is set.
    long alertViewStyle();
    void setAlertViewStyle(long style);
    // "textFieldAtIndex:": 0 is the first field (the login field in the login style), 1 the
    // password field; null past the style's fields. On show the first field becomes first
    // responder, which brings the keyboard up; it goes down with the alert.
    objc::Strong<UITextField> textFieldAtIndex(long index);

    // "addButtonWithTitle:": the new button's index. "numberOfButtons",
    // "buttonTitleAtIndex:" (null out of range), "cancelButtonIndex" (-1 when none),
    // "setCancelButtonIndex:", "firstOtherButtonIndex" (-1 when none).
    long addButtonWithTitle(NSString* title);
    long numberOfButtons();
    objc::Strong<NSString> buttonTitleAtIndex(long index);
    long cancelButtonIndex();
    void setCancelButtonIndex(long index);
    long firstOtherButtonIndex();

    // "show": on screen now if no other alert is up or waiting, else when those have gone.
    // Showing an alert already up or waiting does nothing.
    void show();
    // "dismissWithClickedButtonIndex:animated:": what a tap does after telling the delegate;
    // an alert still waiting just leaves the queue.
    void dismissWithClickedButtonIndexAnimated(long index, bool animated);
    // "isVisible": on screen (also while fading out).
    bool isVisible();

    // The alert on screen, or null.
    static UIAlertView* visibleAlert();
    // Alerts waiting for their turn, in order.
    static size_t waitingAlertCount();

    // "sizeThatFits:": the box's size for its texts, fields and buttons (width 270).
    CGSize sizeThatFits(CGSize size);
    // "layoutSubviews": title, message, fields, then buttons side by side when there are
    // two, stacked (cancel last) when more.
    void layoutSubviews();

    // "textFieldShouldReturn:" of the alert's fields: Return moves on to the next field, and
    // in the last one taps the first other button (the cancel button when there is none).
    bool textFieldShouldReturn(UITextField* field);

    // What a tap on button `index` does: the delegate's "alertView:clickedButtonAtIndex:",
    // then "dismissWithClickedButtonIndex:animated:".
    void buttonTapped(long index);
    // The button views in index order, each showing its title in a label.
    const std::vector<objc::Strong<UIView>>& buttonViews() const { return buttonViews_; }

    static constexpr double kWidth = 270;        // the box's width in points
    static constexpr double kFadeDuration = 0.2; // seconds the alert takes to go

private:
    enum class State {
        Idle,
        Waiting,
        Showing,
        Dismissing
    };
    void present();
    void finishDismissal(long index);
    void contentChanged();
    void rebuildButtons();
    void rebuildTextFields();
    // Lays out the contents for the box's width; the box's height.
    double layoutContents(bool apply);
    void tellDelegate(const char* selector);
    void tellDelegate(const char* selector, long index);

    objc::Strong<NSString> title_;                      // bold first line(s), or null
    objc::Strong<NSString> message_;                    // smaller text under it, or null
    objc::Weak<objc::Object> delegate_;                 // not retained
    long style_ = UIAlertViewStyleDefault;              // a UIAlertViewStyle
    std::vector<objc::Strong<NSString>> buttonTitles_;  // in index order
    long cancelIndex_ = -1;                             // index of the cancel button, -1 when none
    State state_ = State::Idle;                         // where the alert is in its life
    objc::Strong<UILabel> titleLabel_;                  // shows title_
    objc::Strong<UILabel> messageLabel_;                // shows message_
    std::vector<objc::Strong<UIView>> buttonViews_;     // one per title, index order
    std::vector<objc::Strong<UIView>> separators_;      // hairlines between buttons
    std::vector<objc::Strong<UITextField>> textFields_; // the style's fields; the alert is their delegate
    objc::Strong<_UIAlertOverlayView> overlay_;         // while on screen: the dimmed view holding the box
};
