#pragma once
// Interned selectors: one Selector per name for the life of the process.
#include <string>
#include <string_view>

namespace objc {

struct Selector {
    std::string name; // the selector text, e.g. "setBannerContext:withReplaceReason:"
};
using SEL = const Selector*;

// The one selector of this name; never null.
SEL sel_registerName(std::string_view name);
inline SEL sel(std::string_view name) { return sel_registerName(name); }
inline const char* sel_getName(SEL s) { return s ? s->name.c_str() : "<null selector>"; }

template <size_t N>
struct SelectorText {
    constexpr SelectorText(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    char text[N];
};

// "layoutSubviews"_sel interns once per call site.
template <SelectorText S>
SEL operator""_sel() {
    static const SEL s = sel_registerName(S.text);
    return s;
}

} // namespace objc
