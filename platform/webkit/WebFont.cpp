#include "WebFont.h"

#include <algorithm>
#include <cmath>
#include <cairo.h>
#include <glib.h>
#include <map>
#include <memory>
#include <pango/pangocairo.h>
#include <unordered_map>

namespace {

constexpr size_t kMaxLayoutCache = 8192; // drawn words kept shaped, all fonts together
constexpr size_t kMaxAdvances = 4096;    // code points measured exactly, per font
constexpr size_t kMaxFaces = 256;        // faces kept for later pages, per thread

// The installed family for a CSS family list.
std::string mapFamilies(const char* faceName) {
    // Never destroyed: the layout worker may be inside a page at exit.
    static const auto& known = *new std::map<std::string, std::string>{
        {"sans-serif", "Inter"},
        {"system-ui", "Inter"},
        {"-apple-system", "Inter"},
        {"blinkmacsystemfont", "Inter"},
        {"helvetica", "Inter"},
        {"helvetica neue", "Inter"},
        {"arial", "Inter"},
        {"verdana", "Inter"},
        {"tahoma", "Inter"},
        {"segoe ui", "Inter"},
        {"roboto", "Inter"},
        {"inter", "Inter"},
        {"serif", "DejaVu Serif"},
        {"times", "DejaVu Serif"},
        {"times new roman", "DejaVu Serif"},
        {"georgia", "DejaVu Serif"},
        {"monospace", "DejaVu Sans Mono"},
        {"courier", "DejaVu Sans Mono"},
        {"courier new", "DejaVu Sans Mono"},
        {"menlo", "DejaVu Sans Mono"},
        {"monaco", "DejaVu Sans Mono"},
        {"consolas", "DejaVu Sans Mono"},
        {"dejavu sans", "DejaVu Sans"},
        {"dejavu serif", "DejaVu Serif"},
        {"dejavu sans mono", "DejaVu Sans Mono"},
    };
    std::string list = faceName ? faceName : "";
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string name = list.substr(start, comma - start);
        auto strip = [](char c) { return c == ' ' || c == '"' || c == '\'' || c == '\t'; };
        while (!name.empty() && strip(name.front())) name.erase(name.begin());
        while (!name.empty() && strip(name.back())) name.pop_back();
        gchar* low = g_ascii_strdown(name.c_str(), -1); // family names compare in ASCII case
        auto it = known.find(low);
        g_free(low);
        if (it != known.end()) return it->second;
        start = comma + 1;
    }
    return "Inter";
}

uint32_t nextCodePoint(const unsigned char*& p) {
    uint32_t c = *p++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && c < 0xC0) return 0xFFFD;
    c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
    while (extra-- > 0) {
        if ((*p & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (*p++ & 0x3F);
    }
    return c;
}

} // namespace

// A face at a size: its description, metrics, and caches of advances and shaped words.
// Faces belong to one thread's cache.
struct WebFont::Face {
    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    PangoFontDescription* desc = nullptr;                 // family, weight, style, size
    double size = 16;                                     // CSS px
    double ascent = 0, descent = 0;                       // CSS px
    std::unordered_map<uint32_t, double> advances;        // code point -> width in CSS px
    std::unordered_map<std::string, PangoLayout*> shaped; // word -> its layout
    void dropShaped() {
        for (auto& [_, l] : shaped) g_object_unref(l);
        shaped.clear();
    }
    ~Face() {
        dropShaped();
        if (desc) pango_font_description_free(desc);
    }
};

// One thread's text machinery: its Pango context (on the thread's own font map) and the
// faces made on it.
struct WebFont::Cache {
    PangoContext* context = nullptr;                              // unhinted metrics
    std::unordered_map<std::string, std::unique_ptr<Face>> faces; // by font key
    size_t shapedCount = 0;                                       // shaped words of all faces
    uint64_t generation = 1;                                      // bumped when faces go

    Cache() {
        // Unhinted metrics, so that they scale with the screen.
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, opts);
        cairo_font_options_destroy(opts);
    }
    ~Cache() {
        faces.clear();
        if (context) g_object_unref(context);
    }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    static Cache& ofThisThread() {
        thread_local Cache cache;
        return cache;
    }

    double advance(Face& f, uint32_t cp) {
        auto it = f.advances.find(cp);
        if (it != f.advances.end()) return it->second;
        // A page of countless different characters is measured by estimate beyond the cache.
        if (f.advances.size() >= kMaxAdvances) return f.size * (g_unichar_iswide(cp) ? 1.0 : 0.55);
        char buf[8];
        int n = g_unichar_to_utf8(cp, buf);
        PangoLayout* l = pango_layout_new(context);
        pango_layout_set_font_description(l, f.desc);
        pango_layout_set_text(l, buf, n);
        PangoRectangle logical;
        pango_layout_get_extents(l, nullptr, &logical);
        g_object_unref(l);
        double w = static_cast<double>(logical.width) / PANGO_SCALE;
        f.advances.emplace(cp, w);
        return w;
    }

    PangoLayout* shape(Face& f, const char* text) {
        auto it = f.shaped.find(text);
        if (it != f.shaped.end()) return it->second;
        if (shapedCount >= kMaxLayoutCache) {
            for (auto& [_, face] : faces) face->dropShaped();
            shapedCount = 0;
        }
        PangoLayout* l = pango_layout_new(context);
        pango_layout_set_font_description(l, f.desc);
        if (g_utf8_validate(text, -1, nullptr)) pango_layout_set_text(l, text, -1);
        else {
            // Text from a style sheet (generated content) may be anything.
            gchar* valid = g_utf8_make_valid(text, -1);
            pango_layout_set_text(l, valid, -1);
            g_free(valid);
        }
        f.shaped.emplace(text, l);
        ++shapedCount;
        return l;
    }
};

WebFont::WebFont(const char* faceName, int size, int weight, bool italic, unsigned decoration)
    : family_(mapFamilies(faceName)), size_(std::clamp(size, 1, 2000)), weight_(std::clamp(weight, 100, 1000)), italic_(italic),
      decoration_(decoration) {
    key_ = family_ + "|" + std::to_string(size_) + "|" + std::to_string(weight_) + (italic_ ? "i" : "");
}

WebFont::Face& WebFont::face() {
    Cache& cache = Cache::ofThisThread();
    if (face_ && faceCache_ == &cache && faceGeneration_ == cache.generation) return *face_;
    auto it = cache.faces.find(key_);
    if (it == cache.faces.end()) {
        if (cache.faces.size() >= kMaxFaces) {
            cache.faces.clear(); // fonts that used them look their faces up again
            cache.shapedCount = 0;
            ++cache.generation;
        }
        auto f = std::make_unique<Face>();
        f->size = size_;
        f->desc = pango_font_description_new();
        pango_font_description_set_family(f->desc, (family_ + ",Inter,DejaVu Sans").c_str());
        pango_font_description_set_weight(f->desc, static_cast<PangoWeight>(weight_));
        pango_font_description_set_style(f->desc, italic_ ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_font_description_set_absolute_size(f->desc, f->size * PANGO_SCALE);
        PangoFontMetrics* m = pango_context_get_metrics(cache.context, f->desc, nullptr);
        f->ascent = static_cast<double>(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
        f->descent = static_cast<double>(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
        pango_font_metrics_unref(m);
        it = cache.faces.emplace(key_, std::move(f)).first;
    }
    face_ = it->second.get();
    faceCache_ = &cache;
    faceGeneration_ = cache.generation;
    return *face_;
}

WebFont::Metrics WebFont::metrics() {
    const Face& f = face();
    return {f.size, f.ascent, f.descent};
}

int WebFont::textWidth(const char* text) {
    if (!text) return 0;
    Face& f = face();
    Cache& cache = Cache::ofThisThread();
    double w = 0;
    for (auto* p = reinterpret_cast<const unsigned char*>(text); *p;) w += cache.advance(f, nextCodePoint(p));
    return static_cast<int>(std::ceil(w - 0.01));
}

PangoLayout* WebFont::shaped(const char* text) { return Cache::ofThisThread().shape(face(), text); }
