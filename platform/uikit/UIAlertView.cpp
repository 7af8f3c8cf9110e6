#include "UIAlertView.h"

#include "platform/graphics/Canvas.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/_UIAlertOverlayView.h"

#include <algorithm>
#include <deque>

using objc::Object;
using objc::Strong;
using objc::operator""_sel;

// One button of an alert: its title in a label, grey while a finger is down on it.
class _UIAlertButton : public UIView {
    OBJC_CLASS_DECLARE(_UIAlertButton)
public:
    _UIAlertButton();
    void setTitle(NSString* title, bool bold);
    void setHighlighted(bool highlighted);
    bool isHighlighted() { return highlighted_; }
    void layoutSubviews();
    UILabel* label() const { return label_.get(); }

private:
    objc::Strong<UILabel> label_; // shows the title
    bool highlighted_ = false;    // a finger is down inside
};

void _UIAlertButton::registerMethods(objc::ClassBuilder<_UIAlertButton>& b) {
    b.method<&_UIAlertButton::layoutSubviews>("layoutSubviews");
    b.method<&_UIAlertButton::isHighlighted>("isHighlighted");
}
OBJC_CLASS_DEFINE(_UIAlertButton, UIView)

_UIAlertButton::_UIAlertButton() : label_(UIView::create<UILabel>()) {
    label_->setTextAlignment(NSTextAlignmentCenter);
    label_->setTextColor(UIColor::colorWithRed(0, 0.478, 1, 1));
    addSubview(label_);
}

void _UIAlertButton::setTitle(NSString* title, bool bold) {
    label_->setText(title);
    label_->setFont(bold ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17));
}

void _UIAlertButton::setHighlighted(bool highlighted) {
    // Moved events keep coming while a finger slides, so an unchanged state leaves the background
    // alone.
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    setBackgroundColor(highlighted ? UIColor::colorWithWhite(0.82, 1) : nullptr);
}

void _UIAlertButton::layoutSubviews() {
    CGRect b = bounds();
    // The title is inset by 8 points on each side. The lower limit of 0 keeps the width from going
    // negative while the button is narrower than 16 points.
    label_->setFrame(CGRectMake(8, 0, std::max(0.0, b.size.width - 16), b.size.height));
}

namespace {

constexpr double kPadding = 16;      // left and right of the texts
constexpr double kTop = 20;          // above the title
constexpr double kTextGap = 4;       // between title and message
constexpr double kFieldHeight = 28;  // one text field
constexpr double kFieldGap = 6;      // between fields, and above the first
constexpr double kButtonsTop = 20;   // between the texts (or fields) and the buttons
constexpr double kButtonHeight = 44; // one row of buttons
constexpr double kHairline = 0.5;    // separator lines

// Alerts on screen and waiting: only the main thread touches them.
struct AlertQueue {
    Strong<UIAlertView> visible;             // on screen (also while fading out)
    std::deque<Strong<UIAlertView>> waiting; // shown while another was up, in order
};
AlertQueue& queue() {
    static AlertQueue* q = new AlertQueue(); // never freed: alerts may outlive main's statics
    return *q;
}

Strong<UIColor> separatorColor() { return UIColor::colorWithWhite(0.75, 1); }

constexpr long kMaxBalancedLines = 4;     // titles of more lines wrap as they come
constexpr size_t kMaxBalancedBytes = 512; // nor do titles longer than this

// The narrowest width, at most width, at which text takes no more lines than at width: the
// lines of a wrapping title come out of even length instead of leaving a word alone on
// the last one. Text that fits one line, or takes many, keeps the whole width.
double balancedWidth(const std::string& text, const UIFont* font, double width) {
    if (text.empty() || text.size() > kMaxBalancedBytes) return width;
    double lineHeight = Canvas::measureText("X", font, 0, 1).height;
    if (lineHeight <= 0) return width;
    auto lines = [&](double w) { return std::lround(Canvas::measureText(text, font, w, 0).height / lineHeight); };
    long n = lines(width);
    if (n < 2 || n > kMaxBalancedLines) return width;
    double lo = width / static_cast<double>(n + 1), hi = width;
    while (hi - lo > 0.5) {
        double mid = (lo + hi) / 2;
        if (lines(mid) <= n) hi = mid;
        else lo = mid;
    }
    return std::min(width, std::ceil(hi));
}

} // namespace

// create and buttonTapped send some of these selectors by name instead of calling the C++ methods,
// so the spellings here must match theirs. textFieldShouldReturn: is registered because the alert
// is the delegate of its own text fields.
void UIAlertView::registerMethods(objc::ClassBuilder<UIAlertView>& b) {
    b.method<&UIAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles>(
        "initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:");
    b.method<&UIAlertView::title>("title");
    b.method<&UIAlertView::setTitle>("setTitle:");
    b.method<&UIAlertView::message>("message");
    b.method<&UIAlertView::setMessage>("setMessage:");
    b.method<&UIAlertView::delegate>("delegate");
    b.method<&UIAlertView::setDelegate>("setDelegate:");
    b.method<&UIAlertView::alertViewStyle>("alertViewStyle");
    b.method<&UIAlertView::setAlertViewStyle>("setAlertViewStyle:");
    b.method<&UIAlertView::textFieldAtIndex>("textFieldAtIndex:");
    b.method<&UIAlertView::addButtonWithTitle>("addButtonWithTitle:");
    b.method<&UIAlertView::numberOfButtons>("numberOfButtons");
    b.method<&UIAlertView::buttonTitleAtIndex>("buttonTitleAtIndex:");
    b.method<&UIAlertView::cancelButtonIndex>("cancelButtonIndex");
    b.method<&UIAlertView::setCancelButtonIndex>("setCancelButtonIndex:");
    b.method<&UIAlertView::firstOtherButtonIndex>("firstOtherButtonIndex");
    b.method<&UIAlertView::show>("show");
    b.method<&UIAlertView::dismissWithClickedButtonIndexAnimated>("dismissWithClickedButtonIndex:animated:");
    b.method<&UIAlertView::isVisible>("isVisible");
    b.method<&UIAlertView::sizeThatFits>("sizeThatFits:");
    b.method<&UIAlertView::layoutSubviews>("layoutSubviews");
    b.method<&UIAlertView::textFieldShouldReturn>("textFieldShouldReturn:");
}
OBJC_CLASS_DEFINE(UIAlertView, UIView)

UIAlertView::UIAlertView() : titleLabel_(UIView::create<UILabel>()), messageLabel_(UIView::create<UILabel>()) {
    setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    layerPtr()->setCornerRadius(7);
    // Clipping keeps the square backgrounds of highlighted buttons inside the rounded corners.
    setClipsToBounds(true);
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(17));
    messageLabel_->setFont(UIFont::systemFontOfSize(13));
    for (UILabel* l : {titleLabel_.get(), messageLabel_.get()}) {
        l->setTextAlignment(NSTextAlignmentCenter);
        // Zero lifts the line limit, so long texts wrap and the box grows with them.
        l->setNumberOfLines(0);
        addSubview(l);
    }
}
UIAlertView::~UIAlertView() = default;

Strong<Object> UIAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(NSString* title, NSString* message,
                                                                                           Object* delegate,
                                                                                           NSString* cancelButtonTitle,
                                                                                           NSArray* otherButtonTitles) {
    auto self = objc::sendSuper<Strong<Object>>(this, UIAlertView::classObject(), "initWithFrame:"_sel, CGRect{});
    if (!self) return nullptr;
    setTitle(title);
    setMessage(message);
    setDelegate(delegate);
    if (cancelButtonTitle) cancelIndex_ = addButtonWithTitle(cancelButtonTitle);
    if (otherButtonTitles)
        for (const auto& o : *otherButtonTitles)
            if (auto* t = objc::cast<NSString>(o.get())) addButtonWithTitle(t);
    return self;
}

Strong<UIAlertView> UIAlertView::create(NSString* title, NSString* message, Object* delegate, NSString* cancelButtonTitle,
                                        std::initializer_list<NSString*> otherButtonTitles) {
    NSArray::Items others;
    for (NSString* t : otherButtonTitles) others.emplace_back(t);
    auto alert = objc::make<UIAlertView>();
    auto r = objc::send<Strong<Object>>(alert, "initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:"_sel, title,
                                        message, delegate, cancelButtonTitle, NSArray::arrayWithObjects(std::move(others)).get());
    return objc::cast<UIAlertView>(r);
}

Strong<UIAlertView> UIAlertView::create(std::string_view title, std::string_view message, Object* delegate,
                                        std::string_view cancelButtonTitle, std::vector<std::string> otherButtonTitles) {
    std::vector<Strong<NSString>> others;
    for (const auto& t : otherButtonTitles) others.push_back(NSString::string(t));
    // An empty cancel title means no cancel button. The temporary strings live until the end of
    // this whole statement, so the raw pointers taken from them stay valid during the call. The
    // other titles are added afterwards, as an initializer_list cannot be filled from a vector at
    // run time.
    auto alert = create(NSString::string(title), NSString::string(message), delegate,
                        cancelButtonTitle.empty() ? nullptr : NSString::string(cancelButtonTitle).get(), {});
    if (alert)
        for (const auto& t : others) objc::send<long>(alert, "addButtonWithTitle:"_sel, t.get());
    return alert;
}

Strong<NSString> UIAlertView::title() { return title_; }
void UIAlertView::setTitle(NSString* title) {
    // Pointers are compared, not characters: another string object with equal text still updates
    // the label and asks for layout.
    if (title == title_.get()) return;
    title_ = title;
    titleLabel_->setText(title);
    contentChanged();
}

Strong<NSString> UIAlertView::message() { return message_; }
void UIAlertView::setMessage(NSString* message) {
    if (message == message_.get()) return;
    message_ = message;
    messageLabel_->setText(message);
    contentChanged();
}

// The delegate is held weakly, so one that owns its alert forms no cycle; once it is gone this
// gives null.
Strong<Object> UIAlertView::delegate() { return delegate_.lock(); }
void UIAlertView::setDelegate(Object* delegate) { delegate_.reset(delegate); }

long UIAlertView::alertViewStyle() { return style_; }
void UIAlertView::setAlertViewStyle(long style) {
    // An unknown or unchanged style returns early and so keeps the present fields. A real change
    // replaces them, and what was typed into them goes too.
    if (style < UIAlertViewStyleDefault || style > UIAlertViewStyleLoginAndPasswordInput || style == style_) return;
    style_ = style;
    rebuildTextFields();
    contentChanged();
}

Strong<UITextField> UIAlertView::textFieldAtIndex(long index) {
    if (index < 0 || static_cast<size_t>(index) >= textFields_.size()) return nullptr;
    return textFields_[static_cast<size_t>(index)];
}

// The result is the new button's index, which the delegate later receives for a tap on it. A null
// title is stored as an empty string, so the button still exists and can be tapped.
long UIAlertView::addButtonWithTitle(NSString* title) {
    buttonTitles_.emplace_back(title ? Strong<NSString>(title) : NSString::string(""));
    rebuildButtons();
    return static_cast<long>(buttonTitles_.size()) - 1;
}

long UIAlertView::numberOfButtons() { return static_cast<long>(buttonTitles_.size()); }

Strong<NSString> UIAlertView::buttonTitleAtIndex(long index) {
    if (index < 0 || index >= numberOfButtons()) return nullptr;
    return buttonTitles_[static_cast<size_t>(index)];
}

long UIAlertView::cancelButtonIndex() { return cancelIndex_; }
void UIAlertView::setCancelButtonIndex(long index) {
    // -1 stands for no cancel button, and an index out of range is turned into it. Buttons
    // therefore have to be added before one of them can be named here.
    if (index < -1 || index >= numberOfButtons()) index = -1;
    if (index == cancelIndex_) return;
    cancelIndex_ = index;
    rebuildButtons();
}

// With three buttons and cancel at 0 this gives 1; with cancel at 1 it gives 0. It is -1 when
// there are no buttons or the cancel button is the only one.
long UIAlertView::firstOtherButtonIndex() {
    for (long i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_) return i;
    return -1;
}

// The pointer is borrowed from the queue, which lets go of the alert in finishDismissal; a caller
// that needs it longer must keep its own reference.
UIAlertView* UIAlertView::visibleAlert() { return queue().visible.get(); }
size_t UIAlertView::waitingAlertCount() { return queue().waiting.size(); }
bool UIAlertView::isVisible() { return state_ == State::Showing || state_ == State::Dismissing; }

void UIAlertView::rebuildButtons() {
    for (auto& v : buttonViews_) v->removeFromSuperview();
    for (auto& v : separators_) v->removeFromSuperview();
    buttonViews_.clear();
    separators_.clear();
    objc::Weak<UIAlertView> weakSelf(this);
    for (size_t i = 0; i < buttonTitles_.size(); ++i) {
        auto button = UIView::create<_UIAlertButton>();
        button->setTitle(buttonTitles_[i], static_cast<long>(i) == cancelIndex_);
        const long index = static_cast<long>(i);
        _UIAlertButton* raw = button.get();
        // Tracks the finger as a button does: highlighted while inside, fires on release inside.
        button->setTouchHandler([weakSelf, raw, index](UITouch& touch, UITouchPhase phase) {
            bool inside = raw->bounds().contains(touch.locationInView(raw));
            switch (phase) {
            case UITouchPhase::Began:
            case UITouchPhase::Moved:
                raw->setHighlighted(inside);
                break;
            case UITouchPhase::Cancelled:
                raw->setHighlighted(false);
                break;
            case UITouchPhase::Ended:
                raw->setHighlighted(false);
                if (!inside) break;
                if (auto self = weakSelf.lock()) self->buttonTapped(index);
                break;
            default:
                break;
            }
        });
        addSubview(button);
        buttonViews_.emplace_back(button);
        auto line = UIView::create<UIView>();
        line->setBackgroundColor(separatorColor());
        line->setUserInteractionEnabled(false);
        addSubview(line);
        separators_.push_back(line);
    }
    contentChanged();
}

void UIAlertView::rebuildTextFields() {
    for (auto& f : textFields_) f->removeFromSuperview();
    textFields_.clear();
    // The default style has no field, login and password has two, and the remaining styles have
    // one.
    int count = style_ == UIAlertViewStyleDefault ? 0 : style_ == UIAlertViewStyleLoginAndPasswordInput ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        auto field = UIView::create<UITextField>();
        if (!field) continue;
        // In the login style only the second field, the password, hides its text.
        bool secure = style_ == UIAlertViewStyleSecureTextInput || (style_ == UIAlertViewStyleLoginAndPasswordInput && i == 1);
        field->setSecureTextEntry(secure);
        field->setFont(UIFont::systemFontOfSize(13));
        field->setBorderStyle(UITextBorderStyleRoundedRect);
        // This routes the Return key to textFieldShouldReturn.
        field->setDelegate(this);
        addSubview(field);
        textFields_.push_back(field);
    }
}

// Return moves to the next field, and in the last one it counts as a tap on the first other
// button, or on the cancel button if there is no other. In a login alert with cancel at 0 and one
// more button at 1, Return in the first field moves the focus and Return in the second taps button
// 1. With no buttons nothing is tapped.
bool UIAlertView::textFieldShouldReturn(UITextField* field) {
    auto it = std::find_if(textFields_.begin(), textFields_.end(), [field](const auto& f) { return f.get() == field; });
    if (it == textFields_.end()) return true;
    if (it + 1 != textFields_.end()) {
        objc::send<bool>(*(it + 1), "becomeFirstResponder"_sel);
        return false;
    }
    long index = firstOtherButtonIndex() >= 0 ? firstOtherButtonIndex() : cancelIndex_;
    if (index >= 0) buttonTapped(index);
    return false;
}

void UIAlertView::contentChanged() {
    setNeedsLayout();
    // On screen the box takes its new size at the next layout, centred again.
    if (overlay_) overlay_->setNeedsLayout();
}

double UIAlertView::layoutContents(bool apply) {
    const double textWidth = kWidth - 2 * kPadding;
    double y = kTop;
    for (UILabel* l : {titleLabel_.get(), messageLabel_.get()}) {
        bool empty = !l->text() || l->text()->length() == 0;
        // The title wraps in balanced lines, centred as its one line would be.
        double w = !empty && l == titleLabel_.get() ? balancedWidth(l->text()->str(), l->font().get(), textWidth) : textWidth;
        double h = empty ? 0 : l->sizeThatFits(CGSizeMake(w, 0)).height;
        if (apply) {
            l->setHidden(empty);
            l->setFrame(CGRectMake(kPadding + (textWidth - w) / 2, y, w, h));
        }
        if (!empty) y += h + kTextGap;
    }
    for (auto& f : textFields_) {
        y += kFieldGap;
        if (apply) objc::send(f, "setFrame:"_sel, CGRectMake(kPadding, y, textWidth, kFieldHeight));
        y += kFieldHeight;
    }
    y += kButtonsTop - (textFields_.empty() ? kTextGap : 0);
    const size_t n = buttonViews_.size();
    if (n == 2) {
        // Side by side, the cancel button on the left.
        size_t left = cancelIndex_ == 1 ? 1 : 0, right = 1 - left;
        if (apply) {
            separators_[0]->setFrame(CGRectMake(0, y, kWidth, kHairline));
            separators_[1]->setFrame(CGRectMake(kWidth / 2, y, kHairline, kButtonHeight));
            objc::send(buttonViews_[left], "setFrame:"_sel, CGRectMake(0, y, kWidth / 2, kButtonHeight));
            objc::send(buttonViews_[right], "setFrame:"_sel, CGRectMake(kWidth / 2, y, kWidth / 2, kButtonHeight));
        }
        return y + kButtonHeight;
    }
    // One row each, in index order, the cancel button at the bottom.
    std::vector<size_t> order;
    for (size_t i = 0; i < n; ++i)
        if (static_cast<long>(i) != cancelIndex_) order.push_back(i);
    if (cancelIndex_ >= 0 && static_cast<size_t>(cancelIndex_) < n) order.push_back(static_cast<size_t>(cancelIndex_));
    for (size_t k = 0; k < order.size(); ++k) {
        if (apply) {
            separators_[order[k]]->setFrame(CGRectMake(0, y, kWidth, kHairline));
            objc::send(buttonViews_[order[k]], "setFrame:"_sel, CGRectMake(0, y, kWidth, kButtonHeight));
        }
        y += kButtonHeight;
    }
    return y;
}

CGSize UIAlertView::sizeThatFits(CGSize) { return CGSizeMake(kWidth, layoutContents(false)); }

void UIAlertView::layoutSubviews() { layoutContents(true); }

// Delegate methods are optional, so the message goes out only to a living delegate that responds
// to it. The strong reference holds the delegate until its own callback returns.
void UIAlertView::tellDelegate(const char* selector) {
    Strong<Object> d = delegate_.lock();
    objc::SEL s = objc::sel(selector);
    if (d && objc::respondsToSelector(d.get(), s)) objc::send(d, s, static_cast<Object*>(this));
}

void UIAlertView::tellDelegate(const char* selector, long index) {
    Strong<Object> d = delegate_.lock();
    objc::SEL s = objc::sel(selector);
    if (d && objc::respondsToSelector(d.get(), s)) objc::send(d, s, static_cast<Object*>(this), index);
}

void UIAlertView::show() {
    if (state_ != State::Idle) return;
    AlertQueue& q = queue();
    // The waiting list is tested too, because finishDismissal clears visible before it tells the
    // delegate. An alert shown from that callback then lines up behind those already waiting
    // instead of overtaking them.
    if (q.visible || !q.waiting.empty()) {
        state_ = State::Waiting;
        q.waiting.emplace_back(this);
        return;
    }
    present();
}

void UIAlertView::present() {
    Strong<UIAlertView> keep(this);
    AlertQueue& q = queue();
    // The queue entry and the state are set before the delegate is told, so an alert it shows from
    // willPresentAlertView: has to wait. The queue's reference also keeps this alert alive when
    // the caller lets go of it after show.
    q.visible = keep;
    state_ = State::Showing;
    tellDelegate("willPresentAlertView:");
    overlay_ = UIView::create<_UIAlertOverlayView>();
    // Alerts with text fields leave room for the keyboard.
    overlay_->setKeyboardReserve(textFields_.empty() ? 0 : UIKeyboard::kHeight);
    overlay_->setAlert(this);
    if (UIWindow* window = UIWindow::keyWindow()) overlay_->installInWindow(window);
    else objc::send(overlay_, "layoutIfNeeded"_sel);
    // The dim and the box fade in; touches reach the box at once.
    overlay_->setAlpha(0);
    UIView::animateWithDuration(kFadeDuration, [this] { overlay_->setAlpha(1); });
    // A field can take the focus only once it is in a window, so this has to follow the
    // installation of the overlay.
    if (!textFields_.empty()) objc::send<bool>(textFields_[0], "becomeFirstResponder"_sel);
    tellDelegate("didPresentAlertView:");
}

void UIAlertView::buttonTapped(long index) {
    // Drops taps that arrive while the box is fading out.
    if (state_ != State::Showing) return;
    Strong<UIAlertView> keep(this);
    tellDelegate("alertView:clickedButtonAtIndex:", index);
    // If the delegate has already dismissed the alert in the click callback and not shown it
    // again, the state test makes this second call do nothing.
    objc::send(this, "dismissWithClickedButtonIndex:animated:"_sel, index, true);
}

void UIAlertView::dismissWithClickedButtonIndexAnimated(long index, bool animated) {
    AlertQueue& q = queue();
    if (state_ == State::Waiting) {
        Strong<UIAlertView> keep(this);
        q.waiting.erase(std::remove(q.waiting.begin(), q.waiting.end(), keep), q.waiting.end());
        state_ = State::Idle;
        return;
    }
    if (state_ != State::Showing) return;
    Strong<UIAlertView> keep(this);
    state_ = State::Dismissing;
    tellDelegate("alertView:willDismissWithButtonIndex:", index);
    for (auto& f : textFields_) objc::send<bool>(f, "resignFirstResponder"_sel);
    if (!animated) {
        finishDismissal(index);
        return;
    }
    UIView::animateWithDuration(
        kFadeDuration, [this] { overlay_->setAlpha(0); }, [keep, index](bool) { keep->finishDismissal(index); });
}

void UIAlertView::finishDismissal(long index) {
    // Lets the teardown run once per dismissal; after it overlay_ is null and must not be used.
    if (state_ != State::Dismissing) return;
    Strong<UIAlertView> keep(this);
    AlertQueue& q = queue();
    overlay_->setAlert(nullptr);
    overlay_->removeFromSuperview();
    overlay_ = nullptr;
    // The state and the queue are cleared before the delegate hears of the dismissal, so that it
    // can show this alert again, or another one, from the callback.
    state_ = State::Idle;
    if (q.visible.get() == this) q.visible = nullptr;
    tellDelegate("alertView:didDismissWithButtonIndex:", index);
    // The next in line, unless the delegate's own alert has come up meanwhile.
    if (!q.visible && !q.waiting.empty()) {
        // The local reference takes over from the queue entry removed next. The entry has to go
        // before present, whose delegate callbacks may change the queue themselves.
        Strong<UIAlertView> next = q.waiting.front();
        q.waiting.pop_front();
        next->present();
    }
}
