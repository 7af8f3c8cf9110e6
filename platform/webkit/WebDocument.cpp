#include "WebDocument.h"

#include "platform/foundation/URLLoader.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIImage.h"

#include <litehtml.h>

#include <algorithm>
#include <cairo.h>
#include <cctype>
#include <cmath>
#include <glib.h>
#include <map>
#include <pango/pangocairo.h>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

// The user-agent style sheet: a phone's defaults, 16 px body text with margins.
constexpr const char* kUserAgentCSS = R"CSS(
html { display: block; color: #000000; }
head, script, style, title, meta, link, base, template, datalist, noembed, param { display: none; }
body { display: block; margin: 8px; font-family: sans-serif; font-size: 16px; line-height: 1.2; }
address, article, aside, blockquote, center, dd, details, dialog, dir, div, dl, dt, fieldset,
figcaption, figure, footer, form, header, hgroup, hr, legend, main, menu, nav, ol, p, pre,
section, summary, ul, frameset, frame { display: block; }
p, blockquote, figure, dl, pre { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
address, i, em, cite, var, dfn { font-style: italic; }
center { text-align: center; }
h1, h2, h3, h4, h5, h6 { display: block; font-weight: bold; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; }
h4 { font-size: 1em; margin-top: 1.33em; margin-bottom: 1.33em; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; }
b, strong, th { font-weight: bold; }
ul, menu, dir { list-style-type: disc; margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ol { list-style-type: decimal; margin-top: 1em; margin-bottom: 1em; padding-left: 40px; }
ul ul, ol ul { list-style-type: circle; margin-top: 0; margin-bottom: 0; }
ul ul ul, ol ul ul, ul ol ul { list-style-type: square; }
ol ol, ul ol { margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
dd { margin-left: 40px; }
dt { font-weight: bold; }
hr { border: 1px inset #c0c0c0; margin-top: 0.5em; margin-bottom: 0.5em; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
small { font-size: 0.83em; }
big { font-size: 1.17em; }
sub { vertical-align: sub; font-size: 0.83em; }
sup { vertical-align: super; font-size: 0.83em; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
a:link, a[href] { color: #0000ee; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
table[border] { border: 1px outset #808080; }
table[border] td, table[border] th { border: 1px inset #808080; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
input, select, textarea, button { display: inline-block; }
)CSS";

constexpr size_t kMaxResources = 256;                // style sheets and images a page may ask for
constexpr size_t kMaxImportsPerBuild = 64;           // style sheets one build applies
constexpr size_t kMaxLayoutCache = 8192;             // drawn words kept shaped, all fonts together
constexpr size_t kMaxAdvances = 4096;                // code points measured exactly, per font
constexpr size_t kMaxImagePixels = 16 * 1024 * 1024; // a page's picture, decoded
constexpr size_t kMaxPagePixels = 48 * 1024 * 1024;  // all pictures of a page, decoded

// The user-agent sheet parsed once per thread that builds pages, so that no two threads
// share litehtml's objects; never destroyed, as the documents built with it keep it.
litehtml::context& sharedContext() {
    thread_local litehtml::context* ctx = [] {
        auto* c = new litehtml::context;
        c->load_master_stylesheet(kUserAgentCSS);
        return c;
    }();
    return *ctx;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The installed family for a CSS family list: the generic names and the common
// families of the web map onto Inter (sans), DejaVu Serif and DejaVu Sans Mono.
std::string mapFamilies(const char* faceName) {
    // Never destroyed, as every table here: the layout worker may be inside a page at exit.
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
        auto it = known.find(lower(name));
        if (it != known.end()) return it->second;
        start = comma + 1;
    }
    return "Inter";
}

// A face at a size: its description, metrics, and caches of advances and shaped words.
// Faces belong to one thread's text cache (below): a page is laid out on one thread and
// may be drawn on another, and Pango objects never cross between threads.
struct FontFace {
    FontFace() = default;
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    PangoFontDescription* desc = nullptr;                 // family, weight, style, size
    double size = 16;                                     // CSS px
    double ascent = 0, descent = 0;                       // CSS px
    std::unordered_map<uint32_t, double> advances;        // code point -> width in CSS px
    std::unordered_map<std::string, PangoLayout*> shaped; // word -> its layout
    void dropShaped() {
        for (auto& [_, l] : shaped) g_object_unref(l);
        shaped.clear();
    }
    ~FontFace() {
        dropShaped();
        if (desc) pango_font_description_free(desc);
    }
};

constexpr size_t kMaxFaces = 256; // faces kept for later pages, per thread

// One thread's text machinery: its Pango context (on the thread's own font map) and the
// faces made on it, kept for later pages as Pango keeps its own font caches.
struct TextCache {
    PangoContext* context = nullptr;                                  // unhinted metrics
    std::unordered_map<std::string, std::unique_ptr<FontFace>> faces; // by font key
    size_t shapedCount = 0;                                           // shaped words of all faces
    uint64_t generation = 1;                                          // bumped when faces go

    TextCache() {
        // Unhinted metrics, so that they scale with the screen.
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, opts);
        cairo_font_options_destroy(opts);
    }
    ~TextCache() {
        faces.clear();
        if (context) g_object_unref(context);
    }
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;
};

TextCache& textCache() {
    thread_local TextCache cache;
    return cache;
}

// A font handed to litehtml: which face, and the decoration of the text. The face itself
// is looked up in the text cache of the thread that uses the font, and remembered for it.
struct Font {
    std::string key;    // family|size|weight[i]
    std::string family; // installed family
    int size = 16;      // CSS px
    int weight = 400;   // 100 … 1000
    bool italic = false;
    unsigned decoration = 0;  // litehtml font_decoration_* bits
    FontFace* face = nullptr; // in faceCache's faces, while faceGeneration holds
    const TextCache* faceCache = nullptr;
    uint64_t faceGeneration = 0;
};

FontFace& faceOf(Font& font) {
    TextCache& cache = textCache();
    if (font.face && font.faceCache == &cache && font.faceGeneration == cache.generation) return *font.face;
    auto it = cache.faces.find(font.key);
    if (it == cache.faces.end()) {
        if (cache.faces.size() >= kMaxFaces) {
            cache.faces.clear(); // fonts that used them look their faces up again
            cache.shapedCount = 0;
            ++cache.generation;
        }
        auto f = std::make_unique<FontFace>();
        f->size = font.size;
        f->desc = pango_font_description_new();
        pango_font_description_set_family(f->desc, (font.family + ",Inter,DejaVu Sans").c_str());
        pango_font_description_set_weight(f->desc, static_cast<PangoWeight>(font.weight));
        pango_font_description_set_style(f->desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_font_description_set_absolute_size(f->desc, f->size * PANGO_SCALE);
        PangoFontMetrics* m = pango_context_get_metrics(cache.context, f->desc, nullptr);
        f->ascent = static_cast<double>(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
        f->descent = static_cast<double>(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
        pango_font_metrics_unref(m);
        it = cache.faces.emplace(font.key, std::move(f)).first;
    }
    font.face = it->second.get();
    font.faceCache = &cache;
    font.faceGeneration = cache.generation;
    return *font.face;
}

double advance(FontFace& f, uint32_t cp) {
    auto it = f.advances.find(cp);
    if (it != f.advances.end()) return it->second;
    // A page of countless different characters is measured by estimate beyond the cache.
    if (f.advances.size() >= kMaxAdvances) return f.size * (g_unichar_iswide(cp) ? 1.0 : 0.55);
    char buf[8];
    int n = g_unichar_to_utf8(cp, buf);
    PangoLayout* l = pango_layout_new(textCache().context);
    pango_layout_set_font_description(l, f.desc);
    pango_layout_set_text(l, buf, n);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    g_object_unref(l);
    double w = static_cast<double>(logical.width) / PANGO_SCALE;
    f.advances.emplace(cp, w);
    return w;
}

PangoLayout* shape(FontFace& f, const char* text) {
    auto it = f.shaped.find(text);
    if (it != f.shaped.end()) return it->second;
    TextCache& cache = textCache();
    if (cache.shapedCount >= kMaxLayoutCache) {
        for (auto& [_, face] : cache.faces) face->dropShaped();
        cache.shapedCount = 0;
    }
    PangoLayout* l = pango_layout_new(cache.context);
    pango_layout_set_font_description(l, f.desc);
    if (g_utf8_validate(text, -1, nullptr)) pango_layout_set_text(l, text, -1);
    else {
        // Text from a style sheet (generated content) may be anything.
        gchar* valid = g_utf8_make_valid(text, -1);
        pango_layout_set_text(l, valid, -1);
        g_free(valid);
    }
    f.shaped.emplace(text, l);
    ++cache.shapedCount;
    return l;
}

struct Resource {
    enum class Kind {
        Unknown,
        StyleSheet,
        Image
    };
    Kind kind = Kind::Unknown;                              // Unknown: arrived before the page said what it is
    bool arrived = false;                                   // the load ended (body or failure)
    std::shared_ptr<const std::vector<unsigned char>> body; // kept until its kind is known
    std::string css;                                        // a style sheet's text
    objc::Strong<UIImage> image;                            // a decoded image, null when it failed
};

// Whether the page stays within the elements and words a page may have: start tags and
// runs of text between blanks, counted as the parser will make nodes of them.
bool withinBudget(std::string_view html) {
    size_t elements = 0, words = 0;
    bool inWord = false;
    for (size_t i = 0, n = html.size(); i < n; ++i) {
        char c = html[i];
        if (c == '<' && i + 1 < n && std::isalpha(static_cast<unsigned char>(html[i + 1]))) {
            if (++elements > WebDocument::kMaxElements) return false;
            size_t end = html.find('>', i);
            if (end == std::string_view::npos) break;
            i = end;
            inWord = false;
            continue;
        }
        bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (!blank && !inWord && ++words > WebDocument::kMaxWords) return false;
        inWord = !blank;
    }
    return true;
}

// litehtml keeps an element's display in a protected member; this reaches it so that a
// built page's tables can be laid out as blocks without styling the page again.
struct DisplayAccess : litehtml::html_tag {
    static litehtml::style_display litehtml::html_tag::*member() { return &DisplayAccess::m_display; }
};

bool isTableBox(litehtml::style_display d) { return d == litehtml::display_table || d == litehtml::display_inline_table; }
bool isTablePart(litehtml::style_display d) {
    return d == litehtml::display_table_row || d == litehtml::display_table_row_group ||
           d == litehtml::display_table_header_group || d == litehtml::display_table_footer_group ||
           d == litehtml::display_table_cell || d == litehtml::display_table_caption || d == litehtml::display_table_column ||
           d == litehtml::display_table_column_group;
}

// Tables inside kMaxTableNesting tables, and their rows and cells, become blocks (their
// columns go): a table lays its cells out twice, so each level doubles the work.
void capTableNesting(const litehtml::element::ptr& root) {
    struct Item {
        litehtml::element::ptr el;
        size_t tables;
        bool flattened;
    };
    std::vector<Item> stack{{root, 0, false}};
    while (!stack.empty()) {
        Item item = std::move(stack.back());
        stack.pop_back();
        size_t tables = item.tables;
        bool flattened = false;
        litehtml::style_display d = item.el->get_display();
        auto* tag = dynamic_cast<litehtml::html_tag*>(item.el.get());
        if (isTableBox(d)) {
            if (tables >= WebDocument::kMaxTableNesting) {
                if (tag) tag->*DisplayAccess::member() = litehtml::display_block;
                flattened = true;
            } else {
                ++tables;
            }
        } else if (isTablePart(d) && item.flattened) {
            bool column = d == litehtml::display_table_column || d == litehtml::display_table_column_group;
            if (tag) tag->*DisplayAccess::member() = column ? litehtml::display_none : litehtml::display_block;
            flattened = true;
        }
        for (size_t i = item.el->get_children_count(); i-- > 0;)
            if (auto child = item.el->get_child(static_cast<int>(i))) stack.push_back({child, tables, flattened});
    }
}

// Width × height from a PNG's or JPEG's header, without decoding; 0 when not found.
size_t headerPixels(const std::vector<unsigned char>& b) {
    auto be16 = [&](size_t i) { return static_cast<size_t>(b[i]) << 8 | b[i + 1]; };
    auto be32 = [&](size_t i) { return be16(i) << 16 | be16(i + 2); };
    if (b.size() >= 24 && b[0] == 0x89 && b[1] == 'P' && b[12] == 'I' && b[13] == 'H') return be32(16) * be32(20);
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return 0;
    for (size_t i = 2; i + 9 < b.size();) {
        if (b[i] != 0xFF) return 0;
        unsigned m = b[i + 1];
        if (m == 0xFF) {
            ++i;
            continue;
        }
        if ((m >= 0xC0 && m <= 0xCF) && m != 0xC4 && m != 0xC8 && m != 0xCC) return be16(i + 5) * be16(i + 7);
        i += 2 + be16(i + 2);
    }
    return 0;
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

void roundedPath(cairo_t* cr, double x, double y, double w, double h, const litehtml::border_radiuses& r) {
    auto clampPair = [&](double a, double b, double limit) { return a + b > limit && a + b > 0 ? limit / (a + b) : 1.0; };
    double k = std::min({clampPair(r.top_left_x, r.top_right_x, w), clampPair(r.bottom_left_x, r.bottom_right_x, w),
                         clampPair(r.top_left_y, r.bottom_left_y, h), clampPair(r.top_right_y, r.bottom_right_y, h), 1.0});
    double tlx = std::max(0, r.top_left_x) * k, tly = std::max(0, r.top_left_y) * k;
    double trx = std::max(0, r.top_right_x) * k, try_ = std::max(0, r.top_right_y) * k;
    double brx = std::max(0, r.bottom_right_x) * k, bry = std::max(0, r.bottom_right_y) * k;
    double blx = std::max(0, r.bottom_left_x) * k, bly = std::max(0, r.bottom_left_y) * k;
    const double c = 0.5523; // control distance of a quarter ellipse
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x + tlx, y);
    cairo_line_to(cr, x + w - trx, y);
    if (trx > 0 || try_ > 0) cairo_curve_to(cr, x + w - trx + trx * c, y, x + w, y + try_ - try_ * c, x + w, y + try_);
    cairo_line_to(cr, x + w, y + h - bry);
    if (brx > 0 || bry > 0) cairo_curve_to(cr, x + w, y + h - bry + bry * c, x + w - brx + brx * c, y + h, x + w - brx, y + h);
    cairo_line_to(cr, x + blx, y + h);
    if (blx > 0 || bly > 0) cairo_curve_to(cr, x + blx - blx * c, y + h, x, y + h - bly + bly * c, x, y + h - bly);
    cairo_line_to(cr, x, y + tly);
    if (tlx > 0 || tly > 0) cairo_curve_to(cr, x, y + tly - tly * c, x + tlx - tlx * c, y, x + tlx, y);
    cairo_close_path(cr);
}

void setColor(cairo_t* cr, const litehtml::web_color& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

bool isVoidElement(std::string_view name) {
    static const auto& names = *new std::unordered_set<std::string_view>{"area",  "base",  "br",       "col",   "embed", "hr",
                                                                         "img",   "input", "link",     "meta",  "param", "source",
                                                                         "track", "wbr",   "basefont", "frame", "keygen"};
    return names.count(name) > 0;
}
bool isRawText(std::string_view name) {
    return name == "script" || name == "style" || name == "textarea" || name == "title" || name == "xmp" || name == "iframe" ||
           name == "noembed" || name == "noframes" || name == "plaintext";
}
// Elements that a new one of the same name closes (within their own list or table).
bool closesItsKind(std::string_view name) {
    return name == "p" || name == "li" || name == "dt" || name == "dd" || name == "option" || name == "tr" || name == "td" ||
           name == "th";
}

// The style sheets a page links (<link rel=stylesheet href=...>), found before parsing so
// that the page is built once they are in, as a browser waits for them before it paints.
std::vector<std::string> linkedStyleSheets(std::string_view html) {
    std::vector<std::string> out;
    std::string low = lower(std::string(html.substr(0, std::min<size_t>(html.size(), 1 << 20))));
    for (size_t at = low.find("<link"); at != std::string::npos && out.size() < 16; at = low.find("<link", at + 5)) {
        size_t end = low.find('>', at);
        if (end == std::string::npos) break;
        std::string rel, href;
        size_t k = at + 5;
        while (k < end) {
            while (k < end && (low[k] == ' ' || low[k] == '\t' || low[k] == '\n' || low[k] == '\r' || low[k] == '/')) ++k;
            size_t nameStart = k;
            while (k < end && low[k] != '=' && low[k] != ' ' && low[k] != '\t' && low[k] != '\n') ++k;
            std::string name = low.substr(nameStart, k - nameStart);
            std::string value;
            if (k < end && low[k] == '=') {
                ++k;
                char q = k < end && (low[k] == '"' || low[k] == '\'') ? low[k++] : 0;
                size_t vStart = k;
                while (k < end && (q ? low[k] != q : (low[k] != ' ' && low[k] != '\t' && low[k] != '\n'))) ++k;
                value = std::string(html.substr(vStart, k - vStart));
                if (q && k < end) ++k;
            }
            if (name == "rel") rel = lower(value);
            else if (name == "href") href = value;
            if (k == nameStart) ++k;
        }
        if (rel == "stylesheet" && !href.empty()) out.push_back(href);
    }
    return out;
}

// A link with a scheme but no hierarchy ("javascript:void(0)", "data:text/html,…"), which
// resolving against the page does not take, as written; empty for anything else.
std::string opaqueURL(const char* href) {
    std::string_view h(href);
    while (!h.empty() && static_cast<unsigned char>(h.front()) <= ' ') h.remove_prefix(1);
    while (!h.empty() && static_cast<unsigned char>(h.back()) <= ' ') h.remove_suffix(1);
    size_t colon = h.find(':');
    if (colon == 0 || colon == std::string_view::npos || !std::isalpha(static_cast<unsigned char>(h[0]))) return {};
    for (size_t i = 0; i < colon; ++i) {
        char c = h[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    }
    return std::string(h);
}

} // namespace

struct WebDocument::Impl final : litehtml::document_container {
    std::string url;                                                             // the page's address
    std::string base;                                                            // what relative URLs resolve against
    std::string title;                                                           // <title>
    std::string html;                                                            // the page, nesting limited
    std::shared_ptr<litehtml::document> doc;                                     // the parsed page
    std::map<std::string, Resource> resources;                                   // by absolute URL
    std::vector<std::string> requests;                                           // asked for, not yet taken
    std::vector<std::unique_ptr<Font>> fonts;                                    // every font handed out
    size_t decodedPixels = 0;                                                    // of the page's pictures
    std::set<std::string> importedThisBuild;                                     // style sheets applied by the current build
    std::vector<std::pair<litehtml::position, litehtml::border_radiuses>> clips; // set_clip stack
    bool rebuild = false;                                                        // a style sheet arrived
    bool waitingForSheets = false;                                               // not built until the linked sheets are in
    bool relayout = false;                                                       // an image arrived
    double viewportWidth = 320, viewportHeight = 480;                            // CSS px
    double laidOutWidth = -1;                                                    // width of the last render
    bool tooLarge = false;                                                       // over the budget: never built
    std::shared_ptr<WebDocument::DecodedImages> decoded;                         // pictures shared with other documents, or null

    ~Impl() {
        doc.reset(); // hands its fonts back first
        fonts.clear();
    }

    void build() {
        if (tooLarge) return;
        importedThisBuild.clear();
        base = url;
        doc.reset();
        doc = litehtml::document::createFromUTF8(html.c_str(), this, &sharedContext());
        if (doc && doc->root()) capTableNesting(doc->root());
        rebuild = false;
        relayout = true;
    }

    std::string absolute(const char* src, const char* baseurl) const {
        if (!src || !*src) return {};
        std::string b = baseurl && *baseurl ? urlloader::resolve(base, baseurl) : base;
        return urlloader::withoutFragment(urlloader::resolve(b, src));
    }

    void want(const std::string& abs, bool styleSheet) {
        if (abs.empty()) return;
        auto it = resources.find(abs);
        if (it != resources.end()) {
            // A body that came before the page said what it is takes its kind now.
            if (it->second.kind == Resource::Kind::Unknown) classify(abs, it->second, styleSheet);
            return;
        }
        if (resources.size() >= kMaxResources) return;
        Resource r;
        r.kind = styleSheet ? Resource::Kind::StyleSheet : Resource::Kind::Image;
        resources.emplace(abs, std::move(r));
        requests.push_back(abs);
    }

    // Takes a body that arrived for the resource at address.
    void take(const std::string& address, Resource& r, const std::vector<unsigned char>& body) {
        if (r.kind == Resource::Kind::StyleSheet) {
            r.css.assign(body.begin(), body.end());
            if (r.css.find('\0') != std::string::npos) r.css.resize(r.css.find('\0'));
            if (!r.css.empty() && !waitingForSheets) rebuild = true;
            return;
        }
        if (decoded) {
            auto known = decoded->find(address);
            if (known != decoded->end()) {
                r.image = known->second;
                if (r.image) countPixels(r);
                return;
            }
        }
        // Pictures too large for the page's budget stay undecoded, as broken ones do.
        size_t pixels = headerPixels(body);
        if (pixels > kMaxImagePixels || decodedPixels + pixels > kMaxPagePixels) return;
        r.image = UIImage::imageWithBytes(std::span<const uint8_t>(body.data(), body.size()), 1);
        if (decoded) (*decoded)[address] = r.image;
        if (r.image) countPixels(r);
    }
    void countPixels(Resource& r) {
        decodedPixels += static_cast<size_t>(r.image->pixelWidth()) * static_cast<size_t>(r.image->pixelHeight());
        if (decodedPixels > kMaxPagePixels) {
            r.image = nullptr;
            return;
        }
        relayout = true;
    }
    void classify(const std::string& address, Resource& r, bool styleSheet) {
        r.kind = styleSheet ? Resource::Kind::StyleSheet : Resource::Kind::Image;
        auto body = std::move(r.body);
        if (body) take(address, r, *body);
    }

    static Font* font(litehtml::uint_ptr h) { return reinterpret_cast<Font*>(h); }

    // Clips of overflowing boxes that enclose what is drawn now.
    void applyClips(cairo_t* cr) {
        for (const auto& [pos, radius] : clips) {
            roundedPath(cr, pos.x, pos.y, pos.width, pos.height, radius);
            cairo_clip(cr);
        }
    }

    // document_container
    litehtml::uint_ptr create_font(const char* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override {
        auto f = std::make_unique<Font>();
        f->decoration = decoration;
        f->family = mapFamilies(faceName);
        f->size = std::clamp(size, 1, 2000);
        f->weight = std::clamp(weight, 100, 1000);
        f->italic = italic == litehtml::fontStyleItalic;
        f->key = f->family + "|" + std::to_string(f->size) + "|" + std::to_string(f->weight) + (f->italic ? "i" : "");
        const FontFace& face = faceOf(*f);
        if (fm) {
            fm->ascent = static_cast<int>(std::lround(face.ascent));
            fm->descent = static_cast<int>(std::lround(face.descent));
            fm->height = fm->ascent + fm->descent;
            fm->x_height = static_cast<int>(std::lround(face.size * 0.53));
            fm->draw_spaces = decoration != 0;
        }
        fonts.push_back(std::move(f));
        return reinterpret_cast<litehtml::uint_ptr>(fonts.back().get());
    }
    void delete_font(litehtml::uint_ptr h) override {
        auto it = std::find_if(fonts.begin(), fonts.end(), [&](const auto& f) { return f.get() == font(h); });
        if (it != fonts.end()) fonts.erase(it);
    }
    int text_width(const char* text, litehtml::uint_ptr h) override {
        Font* f = font(h);
        if (!f || !text) return 0;
        double w = 0;
        FontFace& face = faceOf(*f);
        for (auto* p = reinterpret_cast<const unsigned char*>(text); *p;) w += advance(face, nextCodePoint(p));
        return static_cast<int>(std::ceil(w - 0.01));
    }
    void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr h, litehtml::web_color color,
                   const litehtml::position& pos) override {
        Font* f = font(h);
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        if (!f || !cr || !text || !*text || color.alpha == 0) return;
        bool blank = std::all_of(text, text + std::strlen(text), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
        if (blank && !f->decoration) return;
        FontFace& face = faceOf(*f);
        cairo_save(cr);
        applyClips(cr);
        setColor(cr, color);
        double baseline = pos.y + pos.height - std::lround(face.descent);
        if (!blank) {
            PangoLayout* l = shape(face, text);
            cairo_move_to(cr, pos.x, baseline - static_cast<double>(pango_layout_get_baseline(l)) / PANGO_SCALE);
            pango_cairo_show_layout(cr, l);
        }
        double thickness = std::max(1.0, face.size / 14);
        auto line = [&](double y) {
            cairo_rectangle(cr, pos.x, y, pos.width, thickness);
            cairo_fill(cr);
        };
        if (f->decoration & litehtml::font_decoration_underline) line(baseline + thickness);
        if (f->decoration & litehtml::font_decoration_linethrough) line(baseline - face.size * 0.3);
        if (f->decoration & litehtml::font_decoration_overline) line(pos.y);
        cairo_restore(cr);
    }
    int pt_to_px(int pt) const override { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }
    int get_default_font_size() const override { return 16; }
    const char* get_default_font_name() const override { return "sans-serif"; }

    void drawImage(cairo_t* cr, UIImage* image, double x, double y, double w, double h) {
        cairo_surface_t* s = image ? image->cairoSurface() : nullptr;
        if (!s || w <= 0 || h <= 0) return;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, w / image->pixelWidth(), h / image->pixelHeight());
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_rectangle(cr, 0, 0, image->pixelWidth(), image->pixelHeight());
        cairo_fill(cr);
        cairo_restore(cr);
    }

    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& m) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        if (!cr) return;
        cairo_save(cr);
        applyClips(cr);
        if (!m.image.empty()) {
            auto it = resources.find(absolute(m.image.c_str(), m.baseurl));
            if (it != resources.end() && it->second.image) {
                drawImage(cr, it->second.image.get(), m.pos.x, m.pos.y, m.pos.width, m.pos.height);
                cairo_restore(cr);
                return;
            }
        }
        setColor(cr, m.color);
        double x = m.pos.x, y = m.pos.y, w = m.pos.width, h = m.pos.height;
        switch (m.marker_type) {
        case litehtml::list_style_type_circle:
            cairo_new_sub_path(cr);
            cairo_arc(cr, x + w / 2, y + h / 2, std::max(0.5, w / 2 - 0.5), 0, 2 * M_PI);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            break;
        case litehtml::list_style_type_disc:
            cairo_new_sub_path(cr);
            cairo_arc(cr, x + w / 2, y + h / 2, w / 2, 0, 2 * M_PI);
            cairo_fill(cr);
            break;
        case litehtml::list_style_type_square:
            cairo_rectangle(cr, x, y, w, h);
            cairo_fill(cr);
            break;
        default:
            break; // numbered markers arrive as text through draw_text
        }
        cairo_restore(cr);
    }

    void load_image(const char* src, const char* baseurl, bool) override { want(absolute(src, baseurl), false); }
    void get_image_size(const char* src, const char* baseurl, litehtml::size& sz) override {
        sz.width = sz.height = 0;
        auto it = resources.find(absolute(src, baseurl));
        if (it == resources.end() || !it->second.image) return;
        sz.width = it->second.image->pixelWidth();
        sz.height = it->second.image->pixelHeight();
    }

    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        if (!cr) return;
        const auto& box = bg.clip_box;
        cairo_save(cr);
        applyClips(cr);
        roundedPath(cr, box.x, box.y, box.width, box.height, bg.border_radius);
        cairo_clip(cr);
        if (bg.color.alpha > 0) {
            setColor(cr, bg.color);
            cairo_paint(cr);
        }
        UIImage* image = nullptr;
        if (!bg.image.empty()) {
            auto it = resources.find(absolute(bg.image.c_str(), bg.baseurl.c_str()));
            if (it != resources.end()) image = it->second.image.get();
        }
        double w = bg.image_size.width, h = bg.image_size.height;
        if (image && w > 0 && h > 0) {
            double ox = bg.position_x, oy = bg.position_y; // litehtml gives the image's place in page coordinates
            cairo_surface_t* s = image->cairoSurface();
            cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
            cairo_matrix_t mtx;
            cairo_matrix_init_scale(&mtx, image->pixelWidth() / w, image->pixelHeight() / h);
            cairo_matrix_translate(&mtx, -ox, -oy);
            cairo_pattern_set_matrix(p, &mtx);
            cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
            bool rx = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
            bool ry = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
            cairo_pattern_set_extend(p, rx || ry ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_NONE);
            cairo_set_source(cr, p);
            double x0 = rx ? box.x : ox, y0 = ry ? box.y : oy;
            double x1 = rx ? box.x + box.width : ox + w, y1 = ry ? box.y + box.height : oy + h;
            cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        }
        cairo_restore(cr);
    }

    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos, bool) override {
        auto* cr = reinterpret_cast<cairo_t*>(hdc);
        if (!cr) return;
        auto width = [](const litehtml::border& s) {
            return s.style == litehtml::border_style_none || s.style == litehtml::border_style_hidden ? 0 : std::max(0, s.width);
        };
        int l = width(b.left), t = width(b.top), r = width(b.right), bo = width(b.bottom);
        if (!l && !t && !r && !bo) return;
        cairo_save(cr);
        applyClips(cr);
        auto same = [](const litehtml::web_color& a, const litehtml::web_color& c) {
            return a.red == c.red && a.green == c.green && a.blue == c.blue && a.alpha == c.alpha;
        };
        bool uniform = l == t && t == r && r == bo && same(b.left.color, b.top.color) && same(b.top.color, b.right.color) &&
                       same(b.right.color, b.bottom.color);
        double x = pos.x, y = pos.y, w = pos.width, h = pos.height;
        if (uniform) {
            // The ring between the outer edge and the padding edge, corners rounded.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            roundedPath(cr, x, y, w, h, b.radius);
            litehtml::border_radiuses inner = b.radius;
            inner.top_left_x -= l;
            inner.top_left_y -= t;
            inner.top_right_x -= r;
            inner.top_right_y -= t;
            inner.bottom_right_x -= r;
            inner.bottom_right_y -= bo;
            inner.bottom_left_x -= l;
            inner.bottom_left_y -= bo;
            if (w - l - r > 0 && h - t - bo > 0) roundedPath(cr, x + l, y + t, w - l - r, h - t - bo, inner);
            setColor(cr, b.top.color);
            cairo_fill(cr);
        } else {
            // Each side a trapezoid meeting its neighbours on the diagonals.
            auto side = [&](int bw, const litehtml::web_color& c, double x0, double y0, double x1, double y1, double x2,
                            double y2, double x3, double y3) {
                if (bw <= 0) return;
                cairo_move_to(cr, x0, y0);
                cairo_line_to(cr, x1, y1);
                cairo_line_to(cr, x2, y2);
                cairo_line_to(cr, x3, y3);
                cairo_close_path(cr);
                setColor(cr, c);
                cairo_fill(cr);
            };
            side(t, b.top.color, x, y, x + w, y, x + w - r, y + t, x + l, y + t);
            side(r, b.right.color, x + w, y, x + w, y + h, x + w - r, y + h - bo, x + w - r, y + t);
            side(bo, b.bottom.color, x + w, y + h, x, y + h, x + l, y + h - bo, x + w - r, y + h - bo);
            side(l, b.left.color, x, y + h, x, y, x + l, y + t, x + l, y + h - bo);
        }
        cairo_restore(cr);
    }

    void set_caption(const char* caption) override { title = caption ? caption : ""; }
    void set_base_url(const char* baseURL) override {
        if (!baseURL || !*baseURL) return;
        std::string b = urlloader::resolve(url, baseURL);
        if (!b.empty()) base = b;
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const char*, const litehtml::element::ptr&) override {}
    void set_cursor(const char*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        if (text.empty()) return;
        auto apply = [](const std::string& s, gchar* (*fn)(const gchar*, gssize)) {
            if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) return s;
            gchar* out = fn(s.data(), static_cast<gssize>(s.size()));
            std::string r = out ? out : s;
            g_free(out);
            return r;
        };
        switch (tt) {
        case litehtml::text_transform_uppercase:
            text = apply(text, &g_utf8_strup);
            break;
        case litehtml::text_transform_lowercase:
            text = apply(text, &g_utf8_strdown);
            break;
        case litehtml::text_transform_capitalize: {
            size_t first = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) ? 0 : text.size();
            if (first < text.size()) {
                const char* next = g_utf8_next_char(text.data());
                size_t len = static_cast<size_t>(next - text.data());
                text = apply(text.substr(0, len), &g_utf8_strup) + text.substr(len);
            }
            break;
        }
        case litehtml::text_transform_none:
            break;
        }
    }
    void import_css(litehtml::tstring& text, const litehtml::tstring& href, litehtml::tstring& baseurl) override {
        text.clear();
        std::string abs = absolute(href.c_str(), baseurl.c_str());
        if (abs.empty()) return;
        auto it = resources.find(abs);
        if (it == resources.end()) {
            want(abs, true);
            return;
        }
        // Each style sheet applies once a build, which also ends sheets that import themselves.
        if (it->second.kind == Resource::Kind::Unknown) classify(abs, it->second, true);
        if (it->second.kind != Resource::Kind::StyleSheet || it->second.css.empty() || importedThisBuild.count(abs) ||
            importedThisBuild.size() >= kMaxImportsPerBuild)
            return;
        importedThisBuild.insert(abs);
        text = it->second.css;
        baseurl = abs;
    }
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) override {
        clips.emplace_back(pos, radius);
    }
    void del_clip() override {
        if (!clips.empty()) clips.pop_back();
    }
    void get_client_rect(litehtml::position& client) const override {
        client.x = client.y = 0;
        client.width = static_cast<int>(viewportWidth);
        client.height = static_cast<int>(viewportHeight);
    }
    std::shared_ptr<litehtml::element> create_element(const char*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = static_cast<int>(viewportWidth);
        media.height = media.device_height = static_cast<int>(viewportHeight);
        media.color = 8;
        media.color_index = 0;
        media.monochrome = 0;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "en";
        culture = "";
    }
};

WebDocument::WebDocument(std::string_view html, std::string url) : WebDocument(html, std::move(url), {}, nullptr) {}

WebDocument::WebDocument(std::string_view html, std::string url, const std::vector<Body>& arrived,
                         std::shared_ptr<DecodedImages> decoded)
    : impl_(std::make_unique<Impl>()) {
    impl_->url = std::move(url);
    impl_->base = impl_->url;
    impl_->decoded = std::move(decoded);
    if (!withinBudget(html)) {
        impl_->tooLarge = true;
        return;
    }
    impl_->html = limitNesting(html, kMaxNesting);
    for (const Body& b : arrived) {
        if (b.url.empty() || impl_->resources.size() >= kMaxResources) continue;
        Resource r;
        r.arrived = true;
        r.body = b.bytes;
        impl_->resources.emplace(b.url, std::move(r));
    }
    for (const auto& href : linkedStyleSheets(impl_->html)) impl_->want(impl_->absolute(href.c_str(), nullptr), true);
    impl_->waitingForSheets = !impl_->requests.empty();
    if (!impl_->waitingForSheets) impl_->build();
}

WebDocument::~WebDocument() = default;

const std::string& WebDocument::url() const { return impl_->url; }
const std::string& WebDocument::baseURL() const { return impl_->base; }
const std::string& WebDocument::title() const { return impl_->title; }
bool WebDocument::exceedsBudget() const { return impl_->tooLarge; }

std::vector<std::string> WebDocument::takeRequests() { return std::exchange(impl_->requests, {}); }

void WebDocument::addResource(const std::string& url, const std::vector<unsigned char>* body) {
    auto it = impl_->resources.find(url);
    if (it == impl_->resources.end() || it->second.arrived) return;
    Resource& r = it->second;
    r.arrived = true;
    if (impl_->waitingForSheets &&
        std::all_of(impl_->resources.begin(), impl_->resources.end(), [](const auto& e) { return e.second.arrived; })) {
        impl_->waitingForSheets = false;
        impl_->rebuild = true;
    }
    if (body) impl_->take(url, r, *body);
}

void WebDocument::setNeedsLayout() { impl_->relayout = true; }

bool WebDocument::needsLayout() const { return impl_->rebuild || impl_->relayout; }

void WebDocument::layout(double width, double viewportHeight) {
    width = std::clamp(std::isfinite(width) ? width : 320, 1.0, 10000.0);
    viewportHeight = std::clamp(std::isfinite(viewportHeight) ? viewportHeight : 480, 1.0, 10000.0);
    bool resized = width != impl_->viewportWidth || viewportHeight != impl_->viewportHeight;
    impl_->viewportWidth = width;
    impl_->viewportHeight = viewportHeight;
    if (impl_->rebuild) impl_->build();
    if (!impl_->doc || impl_->waitingForSheets) return;
    if (resized) {
        // Styles are worked out again for the new viewport, tables as they were written.
        impl_->doc->media_changed();
        if (impl_->doc->root()) capTableNesting(impl_->doc->root());
    }
    if (!impl_->relayout && !resized && impl_->laidOutWidth == width) return;
    impl_->doc->render(static_cast<int>(width));
    impl_->laidOutWidth = width;
    impl_->relayout = false;
}

CGSize WebDocument::contentSize() const {
    double w = impl_->viewportWidth, h = impl_->viewportHeight;
    if (impl_->doc) {
        w = std::max(w, static_cast<double>(impl_->doc->width()));
        h = std::max(h, static_cast<double>(impl_->doc->height()));
    }
    return {w, h};
}

void WebDocument::draw(Canvas& canvas, CGRect clip) {
    if (!impl_->doc) return;
    auto big = [](double v) { return static_cast<int>(std::clamp(v, -1e8, 1e8)); };
    litehtml::position c(big(std::floor(clip.origin.x)), big(std::floor(clip.origin.y)), big(std::ceil(clip.size.width) + 1),
                         big(std::ceil(clip.size.height) + 1));
    impl_->clips.clear();
    impl_->doc->draw(reinterpret_cast<litehtml::uint_ptr>(canvas.cairo()), 0, 0, &c);
    impl_->clips.clear();
}

std::optional<std::string> WebDocument::linkAt(CGPoint p) const {
    if (!impl_->doc || !impl_->doc->root()) return std::nullopt;
    int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));
    for (auto el = impl_->doc->root()->get_element_by_point(x, y, x, y); el; el = el->parent()) {
        const char* tag = el->get_tagName();
        const char* href = el->get_attr("href");
        if (tag && lower(tag) == "a" && href) {
            std::string abs = urlloader::resolve(impl_->base, href);
            if (abs.empty()) abs = opaqueURL(href); // "javascript:…", "data:…": loads that fail
            if (abs.empty()) return std::nullopt;
            return abs;
        }
    }
    return std::nullopt;
}

std::optional<double> WebDocument::anchorTop(std::string_view fragment) const {
    if (!impl_->doc || !impl_->doc->root() || fragment.empty()) return std::nullopt;
    std::vector<litehtml::element::ptr> stack{impl_->doc->root()};
    while (!stack.empty()) {
        auto el = stack.back();
        stack.pop_back();
        const char* id = el->get_attr("id");
        const char* name = el->get_attr("name");
        const char* tag = el->get_tagName();
        if ((id && fragment == id) || (name && tag && lower(tag) == "a" && fragment == name))
            return static_cast<double>(el->get_placement().y);
        for (size_t i = el->get_children_count(); i-- > 0;) stack.push_back(el->get_child(static_cast<int>(i)));
    }
    return std::nullopt;
}

std::string WebDocument::limitNesting(std::string_view html, size_t maxDepth) {
    std::string out;
    out.reserve(html.size());
    std::vector<std::string> open; // element names, outermost first
    size_t i = 0, n = html.size();
    auto nameAt = [&](size_t p, size_t& end) {
        end = p;
        while (end < n && (std::isalnum(static_cast<unsigned char>(html[end])) || html[end] == '-' || html[end] == ':')) ++end;
        return lower(std::string(html.substr(p, end - p)));
    };
    // The end of a tag starting at p ('<'): past its '>', minding quoted attribute values.
    auto tagEnd = [&](size_t p) {
        char quote = 0;
        for (size_t k = p + 1; k < n; ++k) {
            char c = html[k];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') quote = c;
            else if (c == '>') return k + 1;
        }
        return n;
    };
    while (i < n) {
        size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, lt - i));
        i = lt;
        if (html.substr(i, 4) == "<!--") {
            size_t e = html.find("-->", i + 4);
            e = e == std::string_view::npos ? n : e + 3;
            out.append(html.substr(i, e - i));
            i = e;
            continue;
        }
        bool closing = i + 1 < n && html[i + 1] == '/';
        size_t nameEnd;
        std::string name = nameAt(i + (closing ? 2 : 1), nameEnd);
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
            // Not a tag ("<!DOCTYPE", "< 3", "<?xml"): copied as it stands.
            size_t e = html[i + 1 < n ? i + 1 : i] == '!' || (i + 1 < n && html[i + 1] == '?') ? tagEnd(i) : i + 1;
            out.append(html.substr(i, e - i));
            i = e;
            continue;
        }
        size_t e = tagEnd(i);
        std::string_view tag = html.substr(i, e - i);
        i = e;
        if (closing) {
            auto it = std::find(open.rbegin(), open.rend(), name);
            if (it != open.rend()) open.erase(std::next(it).base(), open.end());
            out.append(tag);
            continue;
        }
        if (isRawText(name)) {
            // Its content is text up to the matching end tag; no nesting inside.
            size_t endTag = i;
            std::string close = "</" + name;
            for (;;) {
                size_t f = html.find("</", endTag);
                if (f == std::string_view::npos) {
                    endTag = n;
                    break;
                }
                size_t ne;
                if (nameAt(f + 2, ne) == name) {
                    endTag = f;
                    break;
                }
                endTag = f + 2;
            }
            out.append(tag);
            out.append(html.substr(i, endTag - i));
            i = endTag;
            continue;
        }
        bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
        if (isVoidElement(name) || selfClosing) {
            out.append(tag);
            continue;
        }
        if (closesItsKind(name)) {
            // A new <li> ends the open one nearby, as the parser will.
            for (size_t k = 0; k < 3 && k < open.size(); ++k)
                if (open[open.size() - 1 - k] == name) {
                    open.resize(open.size() - 1 - k);
                    break;
                }
        }
        if (open.size() >= maxDepth) continue; // too deep: the element goes, its content stays
        open.push_back(name);
        out.append(tag);
    }
    return out;
}
