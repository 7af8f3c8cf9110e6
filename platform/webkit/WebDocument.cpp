#include "WebDocument.h"

#include "platform/foundation/URLLoader.h"
#include "platform/graphics/Canvas.h"
#include "platform/webkit/HTMLPreScanner.h"
#include "platform/webkit/WebDocumentContainer.h"

#include <litehtml.h>

#include <algorithm>
#include <cctype>
#include <cmath>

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

struct WebDocument::Impl {
    WebDocumentContainer container;          // fonts, resources and drawing; outlives doc
    std::shared_ptr<litehtml::document> doc; // the parsed page
    std::string html;                        // the page, nesting limited
    double laidOutWidth = -1;                // width of the last render
    bool tooLarge = false;                   // over the budget: never built

    ~Impl() {
        doc.reset(); // hands its fonts back first
    }

    void build() {
        if (tooLarge) return;
        container.beginBuild();
        doc.reset();
        doc = litehtml::document::createFromUTF8(html.c_str(), &container, &sharedContext());
        if (doc && doc->root()) capTableNesting(doc->root());
        container.rebuild = false;
        container.relayout = true;
    }
};

WebDocument::WebDocument(std::string_view html, std::string url) : WebDocument(html, std::move(url), {}, nullptr) {}

WebDocument::WebDocument(std::string_view html, std::string url, const std::vector<Body>& arrived,
                         std::shared_ptr<DecodedImages> decoded)
    : impl_(std::make_unique<Impl>()) {
    WebDocumentContainer& c = impl_->container;
    c.url = std::move(url);
    c.base = c.url;
    c.decoded = std::move(decoded);
    if (!HTMLPreScanner::withinBudget(html, kMaxElements, kMaxWords)) {
        impl_->tooLarge = true;
        return;
    }
    impl_->html = HTMLPreScanner::closeStyleElementComments(limitNesting(html, kMaxNesting));
    c.keepArrived(arrived);
    for (const auto& href : HTMLPreScanner::linkedStyleSheets(impl_->html)) c.want(c.absolute(href.c_str(), nullptr), true);
    c.waitingForSheets = !c.requests.empty();
    if (!c.waitingForSheets) impl_->build();
}

WebDocument::~WebDocument() = default;

const std::string& WebDocument::url() const { return impl_->container.url; }
const std::string& WebDocument::baseURL() const { return impl_->container.base; }
const std::string& WebDocument::title() const { return impl_->container.title; }
bool WebDocument::exceedsBudget() const { return impl_->tooLarge; }

std::vector<std::string> WebDocument::takeRequests() { return std::exchange(impl_->container.requests, {}); }

void WebDocument::addResource(const std::string& url, const std::vector<unsigned char>* body) {
    impl_->container.arrive(url, body);
}

void WebDocument::setNeedsLayout() { impl_->container.relayout = true; }

bool WebDocument::needsLayout() const { return impl_->container.rebuild || impl_->container.relayout; }

void WebDocument::layout(double width, double viewportHeight) {
    width = std::clamp(std::isfinite(width) ? width : 320, 1.0, 10000.0);
    viewportHeight = std::clamp(std::isfinite(viewportHeight) ? viewportHeight : 480, 1.0, 10000.0);
    WebDocumentContainer& c = impl_->container;
    bool resized = width != c.viewportWidth || viewportHeight != c.viewportHeight;
    c.viewportWidth = width;
    c.viewportHeight = viewportHeight;
    if (c.rebuild) impl_->build();
    if (!impl_->doc || c.waitingForSheets) return;
    if (resized) {
        // Styles are worked out again for the new viewport, tables as they were written.
        impl_->doc->media_changed();
        if (impl_->doc->root()) capTableNesting(impl_->doc->root());
    }
    if (!c.relayout && !resized && impl_->laidOutWidth == width) return;
    impl_->doc->render(static_cast<int>(width));
    impl_->laidOutWidth = width;
    c.relayout = false;
}

CGSize WebDocument::contentSize() const {
    double w = impl_->container.viewportWidth, h = impl_->container.viewportHeight;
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
    impl_->container.clips.clear();
    impl_->doc->draw(reinterpret_cast<litehtml::uint_ptr>(canvas.cairo()), 0, 0, &c);
    impl_->container.clips.clear();
}

std::optional<std::string> WebDocument::linkAt(CGPoint p) const {
    if (!impl_->doc || !impl_->doc->root()) return std::nullopt;
    int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));
    for (auto el = impl_->doc->root()->get_element_by_point(x, y, x, y); el; el = el->parent()) {
        const char* tag = el->get_tagName();
        const char* href = el->get_attr("href");
        if (tag && HTMLPreScanner::lower(tag) == "a" && href) {
            std::string abs = urlloader::resolve(impl_->container.base, href);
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
        if ((id && fragment == id) || (name && tag && HTMLPreScanner::lower(tag) == "a" && fragment == name))
            return static_cast<double>(el->get_placement().y);
        for (size_t i = el->get_children_count(); i-- > 0;) stack.push_back(el->get_child(static_cast<int>(i)));
    }
    return std::nullopt;
}

std::string WebDocument::limitNesting(std::string_view html, size_t maxDepth) {
    return HTMLPreScanner::limitNesting(html, maxDepth);
}
