#include "UIButton.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include <algorithm>
#include <cmath>

using objc::Strong;
using objc::operator""_sel;

namespace {
constexpr double kTitleImageGap = 0; // the phone puts the title right after the image
constexpr double kSystemHighlightAlpha = 0.2;
constexpr double kDisabledAlpha = 0.35;

// The .0 keeps the division in floating point; 122 / 255 in integers would be 0 and lose the
// green.
Strong<UIColor> systemBlue() { return UIColor::colorWithRed(0, 122 / 255.0, 1, 1); }
} // namespace

void UIButton::registerMethods(objc::ClassBuilder<UIButton>& b) {
    b.classMethod(
        "buttonWithType:", +[](objc::Object* cls, objc::SEL, long type) {
            return Strong<objc::Object>(UIButton::buttonWithType(static_cast<objc::Class*>(cls), type));
        });
    b.method<&UIButton::initWithFrame>("initWithFrame:");
    b.method<&UIButton::buttonType>("buttonType");
    b.method<&UIButton::setTitleForState>("setTitle:forState:");
    b.method<&UIButton::titleForState>("titleForState:");
    b.method<&UIButton::setTitleColorForState>("setTitleColor:forState:");
    b.method<&UIButton::titleColorForState>("titleColorForState:");
    b.method<&UIButton::setImageForState>("setImage:forState:");
    b.method<&UIButton::imageForState>("imageForState:");
    b.method<&UIButton::setBackgroundImageForState>("setBackgroundImage:forState:");
    b.method<&UIButton::backgroundImageForState>("backgroundImageForState:");
    b.method<&UIButton::currentTitle>("currentTitle");
    b.method<&UIButton::currentTitleColor>("currentTitleColor");
    b.method<&UIButton::currentImage>("currentImage");
    b.method<&UIButton::currentBackgroundImage>("currentBackgroundImage");
    b.method<&UIButton::titleLabel>("titleLabel");
    b.method<&UIButton::imageView>("imageView");
    b.method<&UIButton::tintColor>("tintColor");
    b.method<&UIButton::setTintColor>("setTintColor:");
    b.method<&UIButton::setHighlighted>("setHighlighted:");
    b.method<&UIButton::setSelected>("setSelected:");
    b.method<&UIButton::setEnabled>("setEnabled:");
    b.method<&UIButton::layoutSubviews>("layoutSubviews");
    b.method<&UIButton::sizeThatFits>("sizeThatFits:");
}
OBJC_CLASS_DEFINE(UIButton, UIControl)

UIButton::UIButton() : tint_(systemBlue()), titleLabel_(objc::make<UILabel>()), imageView_(objc::make<UIImageView>()) {
    titleLabel_->setFont(UIFont::systemFontOfSize(15));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setHidden(true);
    imageView_->setHidden(true);
    imageView_->setUserInteractionEnabled(false);
}

UIButton::~UIButton() = default;

Strong<UIButton> UIButton::buttonWithType(long type) { return buttonWithType(UIButton::classObject(), type); }

Strong<UIButton> UIButton::buttonWithType(objc::Class* cls, long type) {
    Strong<objc::Object> blank = objc::class_createInstance(cls);
    // Sent through the runtime so that a subclass's initializer runs. It may answer another
    // object, so the result is used from here on, not blank; a result that is no UIButton makes
    // the cast, and the return value, null.
    auto made = objc::send<Strong<objc::Object>>(blank, "initWithFrame:"_sel, CGRectZero);
    Strong<UIButton> button = objc::cast<UIButton>(made);
    if (button) button->applyType(type);
    return button;
}

Strong<objc::Object> UIButton::initWithFrame(CGRect frame) {
    auto r = objc::sendSuper<Strong<objc::Object>>(this, UIButton::classObject(), "initWithFrame:"_sel, frame);
    // The base initializer may answer another object or null; this instance is then not the
    // button, and gets no subviews.
    if (r.get() != this) return r;
    addSubview(imageView_);
    addSubview(titleLabel_);
    updateContent();
    return r;
}

void UIButton::applyType(long type) {
    // Any value but the system type counts as custom, so type_ holds one of two values; 7, for
    // instance, is stored as 0.
    type_ = type == UIButtonTypeSystem ? UIButtonTypeSystem : UIButtonTypeCustom;
    updateContent();
}

long UIButton::buttonType() { return type_; }

// Values per state.

template <class T>
T* UIButton::lookup(const PerState<T>& values, unsigned long state) {
    auto find = [&](unsigned long s) -> T* {
        auto it = values.find(s);
        return it == values.end() ? nullptr : it->second.get();
    };
    // The exact combination wins, then single states in a fixed order, then normal. Highlighted
    // and selected (1 | 4 = 5) tries 5, 1, 4, 0; with disabled added (7) it tries 7, 2, 1, 4, 0,
    // so a value stored for 5 is not considered there.
    if (T* v = find(state)) return v;
    if (state & UIControlStateDisabled)
        if (T* v = find(UIControlStateDisabled)) return v;
    if (state & UIControlStateHighlighted)
        if (T* v = find(UIControlStateHighlighted)) return v;
    if (state & UIControlStateSelected)
        if (T* v = find(UIControlStateSelected)) return v;
    // May be null when the normal state has no value either. The pointer is borrowed from the map,
    // so callers wrap it in a Strong or use it at once.
    return find(UIControlStateNormal);
}

namespace {
// The value set for exactly this state, or null.
template <class T>
Strong<T> setFor(const std::map<unsigned long, Strong<T>>& map, unsigned long state) {
    auto it = map.find(state);
    return it == map.end() ? Strong<T>() : it->second;
}

// Puts value under state and tells whether the map changed, which lets the setters skip needless
// updates. Null erases the entry, so lookup falls back again instead of finding a null. Values are
// compared by pointer: an equal title in another object counts as a change.
template <class M, class T>
bool store(M& map, unsigned long state, T* value) {
    auto it = map.find(state);
    if (!value) {
        if (it == map.end()) return false;
        map.erase(it);
        return true;
    }
    if (it != map.end() && it->second.get() == value) return false;
    map[state] = value;
    return true;
}
} // namespace

void UIButton::setTitleForState(NSString* title, unsigned long state) {
    if (store(titles_, state, title)) updateContent();
}
Strong<NSString> UIButton::titleForState(unsigned long state) { return setFor(titles_, state); }
void UIButton::setTitleColorForState(UIColor* color, unsigned long state) {
    if (store(titleColors_, state, color)) updateContent();
}
Strong<UIColor> UIButton::titleColorForState(unsigned long state) { return setFor(titleColors_, state); }
void UIButton::setImageForState(UIImage* image, unsigned long state) {
    if (store(images_, state, image)) updateContent();
}
Strong<UIImage> UIButton::imageForState(unsigned long state) { return setFor(images_, state); }
void UIButton::setBackgroundImageForState(UIImage* image, unsigned long state) {
    if (store(backgroundImages_, state, image)) updateContent();
}
Strong<UIImage> UIButton::backgroundImageForState(unsigned long state) { return setFor(backgroundImages_, state); }

Strong<NSString> UIButton::currentTitle() { return Strong<NSString>(lookup(titles_, state())); }
Strong<UIImage> UIButton::currentImage() { return Strong<UIImage>(lookup(images_, state())); }
Strong<UIImage> UIButton::currentBackgroundImage() { return Strong<UIImage>(lookup(backgroundImages_, state())); }

Strong<UIColor> UIButton::currentTitleColor() {
    unsigned long s = state();
    // The lookup falls back to normal, so a colour set for the normal state alone also replaces
    // the grey and the fade below in the other states.
    if (UIColor* c = lookup(titleColors_, s)) return Strong<UIColor>(c);
    if (type_ != UIButtonTypeSystem) return UIColor::whiteColor();
    // Tested before highlighted, so a button that is both shows the grey, at alpha 0.35 * 2 = 0.7,
    // whatever its tint.
    if (s & UIControlStateDisabled) return UIColor::colorWithWhite(0.5, kDisabledAlpha * 2);
    // Scales the tint's own alpha: 1 becomes 0.2, 0.5 becomes 0.1.
    if (s & UIControlStateHighlighted) return tint_->colorWithAlphaComponent(tint_->alpha() * kSystemHighlightAlpha);
    return tint_;
}

Strong<UILabel> UIButton::titleLabel() { return titleLabel_; }
Strong<UIImageView> UIButton::imageView() { return imageView_; }

Strong<UIColor> UIButton::tintColor() { return tint_; }
void UIButton::setTintColor(UIColor* color) {
    // Null restores the default blue, so tint_ always has a colour for currentTitleColor to use.
    Strong<UIColor> c = color ? Strong<UIColor>(color) : systemBlue();
    if (c.get() == tint_.get()) return;
    tint_ = c;
    updateContent();
}

void UIButton::setHighlighted(bool highlighted) {
    // The base goes first because updateContent reads state(). A stateDidChange override therefore
    // runs before the label and image view have been refreshed.
    objc::sendSuper(this, UIButton::classObject(), "setHighlighted:"_sel, highlighted);
    updateContent();
}
void UIButton::setSelected(bool selected) {
    objc::sendSuper(this, UIButton::classObject(), "setSelected:"_sel, selected);
    updateContent();
}
void UIButton::setEnabled(bool enabled) {
    objc::sendSuper(this, UIButton::classObject(), "setEnabled:"_sel, enabled);
    updateContent();
}

void UIButton::updateContent() {
    Strong<NSString> title = currentTitle();
    // A title of length zero hides the label as null does, but it is still a stored value: set for
    // highlighted, it blanks the title there instead of falling back to the normal one.
    bool hasTitle = title && title->length() > 0;
    titleLabel_->setText(title);
    titleLabel_->setTextColor(currentTitleColor());
    titleLabel_->setHidden(!hasTitle);
    Strong<UIImage> image = currentImage();
    imageView_->setImage(image);
    imageView_->setHidden(!image);
    // A custom button dims a picture of its own while pressed, as the phone darkens it.
    bool dim = type_ == UIButtonTypeCustom && (state() & UIControlStateHighlighted) && !images_.count(UIControlStateHighlighted);
    // Set on each update, so the alpha returns to 1 once the press ends.
    imageView_->setAlpha(dim ? 0.6 : 1);
    setNeedsLayout();
    setNeedsDisplay();
}

// Layout and drawing.

CGSize UIButton::sizeThatFits(CGSize) {
    CGSize t = titleLabel_->isHidden() ? CGSize{0, 0} : titleLabel_->sizeThatFits({0, 0});
    CGSize i = imageView_->isHidden() ? CGSize{0, 0} : imageView_->sizeThatFits({0, 0});
    double gap = t.width > 0 && i.width > 0 ? kTitleImageGap : 0;
    CGSize s{t.width + gap + i.width, std::max(t.height, i.height)};
    // The background acts as a minimum size and does not add to the content: 120 by 20 of content
    // over a 100 by 44 background gives 120 by 44.
    if (UIImage* bg = lookup(backgroundImages_, state())) {
        s.width = std::max(s.width, bg->size().width);
        s.height = std::max(s.height, bg->size().height);
    }
    return s;
}

void UIButton::layoutSubviews() {
    CGRect b = bounds();
    if (imageView_->isHidden()) {
        // The title alone fills the button and centres itself, so a font set on the label
        // later needs no new layout.
        titleLabel_->setFrame(b);
        return;
    }
    CGSize t = titleLabel_->isHidden() ? CGSize{0, 0} : titleLabel_->sizeThatFits({0, 0});
    CGSize i = imageView_->sizeThatFits({0, 0});
    // The title shrinks to the room the image leaves.
    t.width = std::min(t.width, std::max(0.0, b.size.width - i.width));
    t.height = std::min(std::max(t.height, 0.0), b.size.height);
    double gap = t.width > 0 && i.width > 0 ? kTitleImageGap : 0;
    // Centres the pair as one block. In a width of 100, an image of 20 and a title of 50 start at
    // 15, with the title at 35; a title of 90 was cut to 80 above, so the pair starts at 0. An
    // image wider than the button keeps its size and sticks out equally on both sides.
    double x = b.origin.x + (b.size.width - (i.width + gap + t.width)) / 2;
    imageView_->setFrame({{x, b.origin.y + (b.size.height - i.height) / 2}, i});
    titleLabel_->setFrame({{x + i.width + gap, b.origin.y + (b.size.height - t.height) / 2}, t});
}

void UIButton::draw(Canvas& canvas) {
    if (UIImage* bg = lookup(backgroundImages_, state())) {
        if (bg->pixelWidth() > 0) canvas.drawImage(bg, bounds());
    }
}
