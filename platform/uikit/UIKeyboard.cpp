#include "UIKeyboard.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>

using objc::Strong;
using objc::operator""_sel;
using Kind = UIKeyboardKey::Kind;

namespace {
constexpr double kRowTop = 12;   // the first row's top
constexpr double kRowPitch = 54; // from one row's top to the next
constexpr double kKeyHeight = 39;
constexpr double kMargin = 3; // at the left and right edges
constexpr double kPitch = 32; // from one character key to the next in a full row
constexpr double kKeyWidth = 26;

struct Look {
    Strong<UIColor> background; // the panel
    Strong<UIColor> key;        // character keys and space
    Strong<UIColor> special;    // shift, delete, page and return keys
    Strong<UIColor> text;       // caps
    Strong<UIColor> shadow;     // the line under each key
};

Look lookFor(long appearance) {
    if (appearance == UIKeyboardAppearanceDark)
        return {UIColor::colorWithWhite(0.16, 1), UIColor::colorWithWhite(0.36, 1), UIColor::colorWithWhite(0.25, 1),
                UIColor::whiteColor(), UIColor::colorWithWhite(0, 0.6)};
    return {UIColor::colorWithRed(0.82, 0.835, 0.86, 1), UIColor::whiteColor(), UIColor::colorWithRed(0.675, 0.70, 0.74, 1),
            UIColor::blackColor(), UIColor::colorWithWhite(0.53, 0.8)};
}

Strong<UIColor> doneBlue() { return UIColor::colorWithRed(0, 122 / 255.0, 1, 1); }

// The rows of character keys of each page (the third row sits between two wide keys).
struct PageRows {
    const char* rows[3];
};
const PageRows kLetters{{"qwertyuiop", "asdfghjkl", "zxcvbnm"}};
const PageRows kDigits{{"1234567890", "-/:;()$&@\"", ".,?!'"}};

std::vector<std::string> characters(std::string_view row) {
    std::vector<std::string> out;
    for (size_t i = 0; i < row.size();) {
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(row[i]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        out.emplace_back(row.substr(i, len));
        i += len;
    }
    return out;
}

// The ASCII-capable keyboard has no keys for characters outside ASCII.
std::vector<std::string> rowOf(UIKeyboard::Page page, int row, bool asciiOnly) {
    if (page == UIKeyboard::Page::Letters) return characters(kLetters.rows[row]);
    if (page == UIKeyboard::Page::Digits) return characters(kDigits.rows[row]);
    // Both second rows hold ten characters, so the ASCII variant has the same key positions. The
    // row index must be 0 to 2.
    static const char* symbols[3] = {"[]{}#%^*+=", "_\\|~<>\u20ac\u00a3\u00a5\u2022", ".,?!'"};
    static const char* asciiSymbols[3] = {"[]{}#%^*+=", "_\\|~<>`$&@", ".,?!'"};
    return characters(asciiOnly ? asciiSymbols[row] : symbols[row]);
}

// Changes single ASCII letters only; anything else comes back as it was.
std::string upper(const std::string& s) {
    if (s.size() == 1 && s[0] >= 'a' && s[0] <= 'z') return std::string(1, static_cast<char>(s[0] - 'a' + 'A'));
    return s;
}
} // namespace

void UIKeyboardKey::registerMethods(objc::ClassBuilder<UIKeyboardKey>&) {}
OBJC_CLASS_DEFINE(UIKeyboardKey, UILabel)
UIKeyboardKey::UIKeyboardKey() { setTextAlignment(NSTextAlignmentCenter); }
UIKeyboardKey::~UIKeyboardKey() = default;

void UIKeyboard::registerMethods(objc::ClassBuilder<UIKeyboard>& b) {
    b.method<&UIKeyboard::layoutSubviews>("layoutSubviews");
    b.function(
        "isShown", +[](objc::Object* self, objc::SEL) { return static_cast<UIKeyboard*>(self)->isShown(); });
}
OBJC_CLASS_DEFINE(UIKeyboard, UIView)

UIKeyboard::UIKeyboard() = default;
UIKeyboard::~UIKeyboard() = default;

// Showing and hiding.

namespace {
// Also finds a keyboard that is still sliding away, which lets showInWindow turn it round instead
// of adding a second one.
UIKeyboard* findKeyboard(UIWindow* window) {
    if (!window) return nullptr;
    for (const auto& v : window->subviews())
        if (auto* k = objc::cast<UIKeyboard>(static_cast<objc::Object*>(v.get()))) return k;
    return nullptr;
}
} // namespace

// Both frames are in the superview's coordinates, so the keyboard must be in its window before
// they are asked for.
CGRect UIKeyboard::frameShown() const {
    CGRect w = superviewPtr() ? superviewPtr()->bounds() : CGRect{};
    return {{0, w.size.height - kHeight}, {w.size.width, kHeight}};
}

// Just below the bottom edge, the same size as when shown, so that the animation only moves the
// panel.
CGRect UIKeyboard::frameHidden() const {
    CGRect w = superviewPtr() ? superviewPtr()->bounds() : CGRect{};
    return {{0, w.size.height}, {w.size.width, kHeight}};
}

void UIKeyboard::showInWindow(UIWindow* window, const uikit::TextInputTraits& traits) {
    if (!window) return;
    Strong<UIKeyboard> kb(findKeyboard(window));
    if (!kb) {
        kb = makeView<UIKeyboard>();
        window->addSubview(kb);
        // Starts below the edge so the first show slides up. It comes after addSubview because the
        // frame is computed from the superview's bounds.
        kb->setFrame(kb->frameHidden());
    }
    window->bringSubviewToFront(kb);
    // Applied before the early return, so a keyboard that is already up takes the traits of a
    // newly focused view but keeps its page and shift state.
    kb->setTraits(traits);
    if (kb->shown_) return;
    kb->shown_ = true;
    kb->page_ = Page::Letters;
    kb->shifted_ = kb->capsLock_ = false;
    kb->rebuildKeys();
    // The block holds its own strong reference to the keyboard.
    Strong<UIKeyboard> k = kb;
    UIView::animateWithDuration(kAnimationDuration, [k] { k->setFrame(k->frameShown()); });
}

void UIKeyboard::hideInWindow(UIWindow* window) {
    Strong<UIKeyboard> kb(findKeyboard(window));
    if (!kb || !kb->shown_) return;
    kb->shown_ = false;
    kb->pressed_.reset();
    Strong<UIKeyboard> k = kb;
    UIView::animateWithDuration(
        kAnimationDuration, [k] { k->setFrame(k->frameHidden()); },
        [k](bool) {
            // Shown again meanwhile: it stays.
            if (!k->shown_) k->removeFromSuperview();
        });
}

UIKeyboard* UIKeyboard::keyboardInWindow(UIWindow* window) {
    UIKeyboard* kb = findKeyboard(window);
    return kb && kb->shown_ ? kb : nullptr;
}

void UIKeyboard::setTraits(const uikit::TextInputTraits& traits) {
    bool changed = traits.keyboardAppearance != traits_.keyboardAppearance || traits.returnKeyType != traits_.returnKeyType ||
                   traits.keyboardType != traits_.keyboardType;
    traits_ = traits;
    if (changed || keys_.empty()) rebuildKeys();
}

// Keys.

void UIKeyboard::rebuildKeys() {
    // Replaces every key object, so a plain pointer to a key may dangle after this call; callers
    // that go on using one need a strong reference.
    for (auto& k : keys_) k->removeFromSuperview();
    keys_.clear();
    pressed_.reset();
    auto add = [this](Kind kind, const std::string& cap, const std::string& output) {
        auto key = objc::make<UIKeyboardKey>();
        key->kind = kind;
        key->output = output;
        key->setTextString(cap);
        addSubview(key);
        keys_.push_back(key);
    };
    // The order of the add calls is a contract with layoutSubviews, which hands out frames by
    // index: two character rows, then wide key, characters and delete, then page, space and
    // return. The letters page makes 10 + 9 + 9 + 3 = 31 keys. A key added or moved here needs the
    // same change there.
    for (int row = 0; row < 3; ++row) {
        if (row == 2) {
            if (page_ == Page::Letters) add(Kind::Shift, "shift", "");
            else if (page_ == Page::Digits) add(Kind::Page, "#+=", "symbols");
            else add(Kind::Page, "123", "digits");
        }
        for (const std::string& c : rowOf(page_, row, traits_.keyboardType == UIKeyboardTypeASCIICapable)) {
            // The capital goes into both cap and output, so a key types exactly what it shows.
            bool capital = page_ == Page::Letters && (shifted_ || capsLock_);
            add(Kind::Character, capital ? upper(c) : c, capital ? upper(c) : c);
        }
        if (row == 2) add(Kind::Backspace, "delete", "");
    }
    add(Kind::Page, page_ == Page::Letters ? "123" : "ABC", page_ == Page::Letters ? "digits" : "letters");
    add(Kind::Space, "space", " ");
    add(Kind::Return, traits_.returnKeyType == UIReturnKeyDone ? "Done" : "return", "\n");
    restyle();
    // Placing waits for the next layout pass; until then the new keys have no useful frames.
    setNeedsLayout();
}

void UIKeyboard::restyle() {
    Look look = lookFor(traits_.keyboardAppearance);
    setBackgroundColor(look.background);
    for (auto& k : keys_) {
        bool special = k->kind != Kind::Character && k->kind != Kind::Space;
        bool lit = (k->kind == Kind::Shift && (shifted_ || capsLock_));
        Strong<UIColor> fill = special ? look.special : look.key;
        Strong<UIColor> text = look.text;
        if (k->kind == Kind::Return && traits_.returnKeyType == UIReturnKeyDone) {
            // Later assignments win: Done turns the return key blue, an active shift takes the
            // plain key colour, and a pressed key overrides both.
            fill = doneBlue();
            text = UIColor::whiteColor();
        }
        if (lit) fill = look.key;
        // A pressed key swaps to the other key colour, as the phone's keys do.
        if (k->pressed) fill = special ? look.key : look.special;
        k->setBackgroundColor(fill);
        k->setTextColor(text);
        bool character = k->kind == Kind::Character;
        // The narrow keys take their caps smaller, so that "delete" fits.
        bool narrow = k->kind == Kind::Shift || k->kind == Kind::Backspace;
        k->setFont(character ? UIFont::fontWithName("HelveticaNeue-Light", 22) : UIFont::systemFontOfSize(narrow ? 11 : 15));
        CALayer* layer = k->layerPtr();
        layer->setCornerRadius(5);
        layer->setShadowColor(look.shadow);
        layer->setShadowOffset({0, 1});
        layer->setShadowOpacity(1);
        layer->setShadowRadius(0);
    }
    setNeedsDisplay();
}

void UIKeyboard::layoutSubviews() {
    double width = bounds().size.width;
    // Keys keep the phone's sizes on a 320-point screen and spread on wider ones.
    double k = width / 320;
    size_t i = 0;
    // Takes the next key in list order, so every call must match one add in rebuildKeys. Only x
    // and width are scaled; heights and row positions stay fixed on wide screens.
    auto place = [&](double x, int row, double w) {
        if (i >= keys_.size()) return;
        keys_[i++]->setFrame({{x * k, kRowTop + row * kRowPitch}, {w * k, kKeyHeight}});
    };
    for (int row = 0; row < 3; ++row) {
        size_t n = rowOf(page_, row, traits_.keyboardType == UIKeyboardTypeASCIICapable).size();
        if (row < 2) {
            // Centres the row. Ten keys fill 320 points and start at 0 + 3 = 3; nine keys take 288
            // and start at 16 + 3 = 19.
            double x0 = (320 - n * kPitch) / 2 + (kPitch - kKeyWidth) / 2;
            for (size_t c = 0; c < n; ++c) place(x0 + c * kPitch, row, kKeyWidth);
            continue;
        }
        place(kMargin, row, 36);
        // The third row's character keys share the room between the two wide keys.
        double left = 48, right = 272;
        // Seven letters get a pitch of 224 / 7 = 32 and a width of 26; five punctuation keys get
        // 44.8 and 38.8. The cap of 40 stops shorter rows from making overly wide keys.
        double pitch = (right - left) / static_cast<double>(n);
        double w = std::min(pitch - 6, 40.0);
        for (size_t c = 0; c < n; ++c) place(left + c * pitch + (pitch - w) / 2, row, w);
        place(320 - kMargin - 36, row, 36);
    }
    // In 320-point units the bottom row spans 3 to 43, 47 to 237 and 241 to 317, with gaps of 4.
    place(kMargin, 3, 40);
    place(47, 3, 190);
    place(241, 3, 320 - kMargin - 241);
}

UIKeyboardKey* UIKeyboard::keyWithCap(std::string_view cap) const {
    for (const auto& k : keys_)
        if (k->displayedText() == cap) return k.get();
    return nullptr;
}

UIKeyboardKey* UIKeyboard::keyAt(CGPoint p) const {
    // The gaps between keys belong to the nearest key, as on the phone.
    UIKeyboardKey* best = nullptr;
    double bestDistance = 1e9;
    for (const auto& k : keys_) {
        CGRect f = k->frame();
        double dx = std::max({f.minX() - p.x, 0.0, p.x - f.maxX()});
        double dy = std::max({f.minY() - p.y, 0.0, p.y - f.maxY()});
        double d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = k.get();
        }
    }
    return bestDistance <= 12 * 12 ? best : nullptr;
}

void UIKeyboard::press(UIKeyboardKey* key) {
    // Null when nothing was pressed or when the key died in a rebuild, so a stale highlight is not
    // touched.
    UIKeyboardKey* was = pressed_.get();
    if (was == key) return;
    if (was) was->pressed = false;
    if (key) key->pressed = true;
    pressed_.reset(key);
    restyle();
}

void UIKeyboard::touchesBegan(UITouch& touch) {
    // Keys are found by their frames: lay them out first if a rebuild is pending.
    objc::send(this, "layoutIfNeeded"_sel);
    press(keyAt(touch.locationInView(this)));
}

// Sliding onto another key moves the highlight, and sliding off all keys clears it; nothing is
// typed until the finger lifts.
void UIKeyboard::touchesMoved(UITouch& touch) { press(keyAt(touch.locationInView(this))); }

void UIKeyboard::touchesEnded(UITouch& touch) {
    objc::send(this, "layoutIfNeeded"_sel);
    // Held strongly because activate may rebuild the keys and so drop the list's reference while
    // this key is in use.
    Strong<UIKeyboardKey> key(keyAt(touch.locationInView(this)));
    // Un-highlights before activate, which can replace the keys or hide the keyboard.
    press(nullptr);
    if (key && shown_) activate(key.get(), touch.tapCount());
}

void UIKeyboard::touchesCancelled(UITouch&) { press(nullptr); }

void UIKeyboard::activate(UIKeyboardKey* key, long tapCount) {
    Strong<UIKeyboard> keep(this);
    Strong<UIWindow> window(this->window());
    switch (key->kind) {
    case Kind::Character: {
        std::string text = key->output;
        if (shifted_ && !capsLock_) {
            shifted_ = false;
            rebuildKeys();
        }
        if (window) window->sendText(text);
        return;
    }
    case Kind::Shift:
        if (tapCount >= 2) {
            capsLock_ = shifted_ = true;
        } else if (capsLock_) {
            capsLock_ = shifted_ = false;
        } else shifted_ = !shifted_;
        rebuildKeys();
        return;
    case Kind::Backspace:
        if (window) window->sendKey("Backspace");
        return;
    case Kind::Page:
        page_ = key->output == "digits" ? Page::Digits : key->output == "symbols" ? Page::Symbols : Page::Letters;
        rebuildKeys();
        return;
    case Kind::Space:
        // After a space the phone goes back to the letters.
        if (page_ != Page::Letters) {
            page_ = Page::Letters;
            rebuildKeys();
        }
        if (window) window->sendText(" ");
        return;
    case Kind::Return:
        if (window) window->sendKey("Return");
        return;
    }
}
