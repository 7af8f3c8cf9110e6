#include "ViewInspector.h"

#include "platform/foundation/NSString.h"
#include "platform/objc/Encoding.h"
#include "platform/uikit/UIWindow.h"

#include <cmath>
#include <cstdio>
#include <functional>

using objc::Strong;

namespace uikit {

namespace {

// The method for name on o when its types are exactly types; null otherwise, so that a
// same-named method of another shape is never called with the wrong ones.
bool answers(objc::Object* o, const char* name, std::string_view types) {
    objc::SEL sel = objc::sel(name);
    objc::Method* m = objc::class_lookupMethod(objc::object_getClass(o), sel);
    return m && std::string_view(objc::method_getTypeEncoding(m)) == types;
}

// False when the selector is missing, has another shape, or returns null or something that is not
// an NSString. *out is then left as it was, so callers can preset a default.
bool stringOf(objc::Object* o, const char* name, std::string* out) {
    if (!answers(o, name, objc::Signature<Strong<objc::Object>>::view)) return false;
    auto s = objc::cast<NSString>(objc::send<Strong<objc::Object>>(o, objc::sel(name)));
    if (!s) return false;
    *out = s->str();
    return true;
}

// A bool selector's answer; fallback when o does not answer it.
bool boolOf(objc::Object* o, const char* name, bool fallback, bool* answered = nullptr) {
    // The separate flag tells a real false from a view that has no such state.
    bool has = answers(o, name, objc::Signature<bool>::view);
    if (answered) *answered = has;
    return has ? objc::send<bool>(o, objc::sel(name)) : fallback;
}

// A class name that is not registered counts as no match, so optional classes need not be present
// in the program.
bool kindOf(objc::Object* o, const char* className) {
    objc::Class* c = objc::objc_getClass(className);
    return c && objc::isKindOfClass(o, c);
}

std::string number(double v) {
    // Turns rounding noise into a plain zero: -0.0000001 would otherwise print as "-1e-07", and a
    // negative zero as "-0".
    if (std::fabs(v) < 5e-7) v = 0;
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", v);
    return b;
}

std::string frameJSON(CGRect r) {
    return "[" + number(r.origin.x) + ", " + number(r.origin.y) + ", " + number(r.size.width) + ", " + number(r.size.height) +
           "]";
}

// Converts the bounds to window coordinates, then adds the window's own origin to get screen
// points: a view at (10, 30) in a window at (0, 20) is reported at (10, 50).
CGRect screenFrame(UIView* v, UIWindow* window) {
    CGRect r = v->convertRectToView(v->bounds(), nullptr);
    CGRect w = window->frame();
    r.origin.x += w.origin.x;
    r.origin.y += w.origin.y;
    return r;
}

struct Walk {
    UIWindow* window;          // the root
    UIView* overlay = nullptr; // the alert overlay met on the way
    bool keyboard = false;     // a visible UIKeyboard was met

    void node(UIView* v, double parentAlpha, bool parentHidden, std::string& out) {
        // Opacity multiplies down the tree: a view at 0.5 inside a parent at 0.5 is reported as
        // 0.25.
        double alpha = parentAlpha * v->alpha();
        bool hidden = v->isHidden();
        // Takes ancestors into account, unlike the "hidden" member written below, which is the
        // view's own flag. Views that are not shown are still listed; they just cannot count as
        // the alert or the keyboard.
        bool shown = !hidden && !parentHidden && alpha >= 0.01;
        if (shown && kindOf(v, "_UIAlertOverlayView")) overlay = v;
        if (shown && kindOf(v, "UIKeyboard")) keyboard = true;
        std::string text;
        bool hasText = shownText(v, &text);
        out += "{\"class\": " + jsonString(objc::class_getName(objc::object_getClass(v)));
        out += ", \"frame\": " + frameJSON(screenFrame(v, window));
        out += ", \"alpha\": " + number(alpha);
        out += std::string(", \"hidden\": ") + (hidden ? "true" : "false");
        out += ", \"tag\": " + std::to_string(v->tag());
        out += ", \"text\": " + (hasText ? jsonString(text) : std::string("null"));
        bool isSwitch = false;
        // "on" is written only for views that answer isOn, while the states after it appear on
        // every node with a default.
        bool on = boolOf(v, "isOn", false, &isSwitch);
        if (isSwitch) out += std::string(", \"on\": ") + (on ? "true" : "false");
        out += std::string(", \"selected\": ") + (boolOf(v, "isSelected", false) ? "true" : "false");
        out += std::string(", \"highlighted\": ") + (boolOf(v, "isHighlighted", false) ? "true" : "false");
        out += std::string(", \"enabled\": ") + (boolOf(v, "isEnabled", true) ? "true" : "false");
        out += std::string(", \"firstResponder\": ") + (boolOf(v, "isFirstResponder", false) ? "true" : "false");
        out += ", \"subviews\": [";
        bool first = true;
        for (const auto& sub : v->subviews()) {
            if (!first) out += ", ";
            first = false;
            // Hiddenness is handed down as well, so a visible child of a hidden view is not taken
            // as shown.
            node(sub.get(), alpha, hidden || parentHidden, out);
        }
        out += "]}";
    }
};

// The UIAlertView on screen: the class's "visibleAlert" when it has one, else a view of
// the overlay that answers as an alert does.
Strong<objc::Object> visibleAlert(UIView* overlay) {
    if (objc::Class* c = objc::objc_getClass("UIAlertView")) {
        // Class methods live on the metaclass, hence the lookup through isa instead of on the
        // class itself.
        objc::Method* m = objc::class_lookupMethod(c->isa, objc::sel("visibleAlert"));
        if (m && std::string_view(objc::method_getTypeEncoding(m)) == objc::Signature<Strong<objc::Object>>::view)
            if (auto a = objc::send<Strong<objc::Object>>(reinterpret_cast<objc::Object*>(c), objc::sel("visibleAlert")))
                return a;
    }
    // Also reached when the class reports no alert. An explicit stack searches the overlay depth
    // first, starting with the last subview at each level; overlay must not be null.
    std::vector<UIView*> stack{overlay};
    while (!stack.empty()) {
        UIView* v = stack.back();
        stack.pop_back();
        if (answers(v, "numberOfButtons", objc::Signature<long>::view)) return Strong<objc::Object>(v);
        for (const auto& s : v->subviews()) stack.push_back(s.get());
    }
    return nullptr;
}

// Visits a view before its subviews and skips a hidden view together with everything below it.
// Opacity plays no part here.
void collect(UIView* v, const std::function<void(UIView*)>& fn) {
    if (v->isHidden()) return;
    fn(v);
    for (const auto& s : v->subviews()) collect(s.get(), fn);
}

std::string alertJSON(UIWindow* window, UIView* overlay) {
    if (!overlay) return "null";
    Strong<objc::Object> alert = visibleAlert(overlay);
    std::string title, message;
    if (alert) {
        stringOf(alert.get(), "title", &title);
        stringOf(alert.get(), "message", &message);
    }
    std::vector<std::string> buttonTitles;
    // Both selectors must match, since the count is of use only if the titles can be asked for.
    if (alert && answers(alert.get(), "numberOfButtons", objc::Signature<long>::view) &&
        answers(alert.get(), "buttonTitleAtIndex:", objc::Signature<Strong<objc::Object>, long>::view)) {
        long n = objc::send<long>(alert.get(), objc::sel("numberOfButtons"));
        // The cap bounds the output whatever count the alert reports. A missing title becomes an
        // empty string, so positions in the list still equal button indexes.
        for (long i = 0; i < n && i < 64; ++i) {
            auto t = objc::cast<NSString>(objc::send<Strong<objc::Object>>(alert.get(), objc::sel("buttonTitleAtIndex:"), i));
            buttonTitles.push_back(t ? t->str() : std::string());
        }
    }
    std::vector<UIView*> fields, texts;
    collect(overlay, [&](UIView* v) {
        // Text fields are kept apart, so a field is not itself considered when looking for the
        // view of a button.
        if (kindOf(v, "UITextField")) fields.push_back(v);
        else texts.push_back(v);
    });
    std::string out = "{\"title\": " + jsonString(title) + ", \"message\": " + jsonString(message) + ", \"buttons\": [";
    std::vector<bool> used(texts.size(), false);
    for (size_t b = 0; b < buttonTitles.size(); ++b) {
        // Stays null when no view matches, so a button is listed even if it cannot be located.
        std::string frame = "null";
        for (size_t i = 0; i < texts.size(); ++i) {
            std::string t;
            // Buttons are found by their shown text. Because collect() puts parents first, a
            // button that answers with its title is met before a label inside it.
            if (used[i] || !shownText(texts[i], &t) || t != buttonTitles[b]) continue;
            // The button itself rather than the label inside it.
            if (t == title || t == message) continue;
            used[i] = true;
            frame = frameJSON(screenFrame(texts[i], window));
            break;
        }
        out += (b ? ", " : "") + std::string("{\"title\": ") + jsonString(buttonTitles[b]) + ", \"frame\": " + frame + "}";
    }
    out += "], \"fields\": [";
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string t;
        // A field without text leaves t empty and still gets an entry, which keeps the fields in
        // order.
        shownText(fields[i], &t);
        out += (i ? ", " : "") + jsonString(t);
    }
    return out + "]}";
}

} // namespace

bool shownText(UIView* view, std::string* text) {
    if (!view) return false;
    std::string t;
    // Asks for "currentTitle" first and tries "text" when that gives no string. An empty string
    // still counts as text; text may be null when only the yes or no matters.
    if (stringOf(view, "currentTitle", &t) || stringOf(view, "text", &t)) {
        if (text) *text = std::move(t);
        return true;
    }
    return false;
}

std::string jsonString(const std::string& utf8) {
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04x", c);
                out += b;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    return out + "\"";
}

std::string inspectWindowJSON(UIWindow* window) {
    if (!window) return "\"views\": [], \"alert\": null, \"keyboard\": false";
    Strong<UIWindow> keep(window);
    // Pending layout is applied first, so the reported frames are those the next drawing would
    // use.
    window->layoutIfNeeded();
    Walk walk{window};
    std::string views;
    // Room for a sizeable tree up front, since every node appends to this one string.
    views.reserve(64 * 1024);
    walk.node(window, 1, false, views);
    std::string out = "\"views\": [" + views + "], \"alert\": " + alertJSON(window, walk.overlay);
    return out + ", \"keyboard\": " + (walk.keyboard ? "true" : "false");
}

std::string hitJSON(UIWindow* window, CGPoint p) {
    if (!window) return "null";
    Strong<UIWindow> keep(window);
    window->layoutIfNeeded();
    auto hit = objc::send<Strong<UIView>>(window, objc::sel("hitTest:withEvent:"), p, static_cast<objc::Object*>(nullptr));
    if (!hit) return "null";
    // Indices of subviews from the window down, as the tree of inspectWindowJSON lists them.
    std::vector<size_t> path;
    for (UIView* v = hit.get(); v && v != window; v = v->superviewPtr()) {
        UIView* parent = v->superviewPtr();
        if (!parent) return "null";
        const auto& subs = parent->subviews();
        size_t i = 0;
        while (i < subs.size() && subs[i].get() != v) ++i;
        path.push_back(i);
    }
    std::string out = "{\"path\": [";
    for (size_t k = path.size(); k-- > 0;) out += std::to_string(path[k]) + (k ? ", " : "");
    out += "], \"class\": " + jsonString(objc::class_getName(objc::object_getClass(hit.get())));
    return out + ", \"frame\": " + frameJSON(screenFrame(hit.get(), window)) + "}";
}

} // namespace uikit
