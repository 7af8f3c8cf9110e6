#include "WebDocumentContainer.h"

#include "HTMLPreScanner.h"

#include "platform/foundation/URLLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glib.h>
#include <pango/pangocairo.h>
#include <span>

namespace {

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

} // namespace

void WebDocumentContainer::keepArrived(const std::vector<WebDocument::Body>& arrived) {
    for (const WebDocument::Body& b : arrived) {
        if (b.url.empty() || resources.size() >= kMaxResources) continue;
        Resource r;
        r.arrived = true;
        r.body = b.bytes;
        resources.emplace(b.url, std::move(r));
    }
}

void WebDocumentContainer::arrive(const std::string& address, const std::vector<unsigned char>* body) {
    auto it = resources.find(address);
    if (it == resources.end() || it->second.arrived) return;
    Resource& r = it->second;
    r.arrived = true;
    if (waitingForSheets && std::all_of(resources.begin(), resources.end(), [](const auto& e) { return e.second.arrived; })) {
        waitingForSheets = false;
        rebuild = true;
    }
    if (body) take(address, r, *body);
}

void WebDocumentContainer::beginBuild() {
    importedThisBuild.clear();
    base = url;
}

std::string WebDocumentContainer::absolute(const char* src, const char* baseurl) const {
    if (!src || !*src) return {};
    std::string b = baseurl && *baseurl ? urlloader::resolve(base, baseurl) : base;
    return urlloader::withoutFragment(urlloader::resolve(b, src));
}

void WebDocumentContainer::want(const std::string& abs, bool styleSheet) {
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
void WebDocumentContainer::take(const std::string& address, Resource& r, const std::vector<unsigned char>& body) {
    if (r.kind == Resource::Kind::StyleSheet) {
        r.css.assign(body.begin(), body.end());
        if (r.css.find('\0') != std::string::npos) r.css.resize(r.css.find('\0'));
        r.css = HTMLPreScanner::closeStyleComments(std::move(r.css));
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

void WebDocumentContainer::countPixels(Resource& r) {
    decodedPixels += static_cast<size_t>(r.image->pixelWidth()) * static_cast<size_t>(r.image->pixelHeight());
    if (decodedPixels > kMaxPagePixels) {
        r.image = nullptr;
        return;
    }
    relayout = true;
}

void WebDocumentContainer::classify(const std::string& address, Resource& r, bool styleSheet) {
    r.kind = styleSheet ? Resource::Kind::StyleSheet : Resource::Kind::Image;
    auto body = std::move(r.body);
    if (body) take(address, r, *body);
}

// Clips of overflowing boxes that enclose what is drawn now.
void WebDocumentContainer::applyClips(cairo_t* cr) {
    for (const auto& [pos, radius] : clips) {
        roundedPath(cr, pos.x, pos.y, pos.width, pos.height, radius);
        cairo_clip(cr);
    }
}

// document_container
litehtml::uint_ptr WebDocumentContainer::create_font(const char* faceName, int size, int weight, litehtml::font_style italic,
                                                     unsigned int decoration, litehtml::font_metrics* fm) {
    auto f = std::make_unique<WebFont>(faceName, size, weight, italic == litehtml::fontStyleItalic, decoration);
    const WebFont::Metrics face = f->metrics();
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

void WebDocumentContainer::delete_font(litehtml::uint_ptr h) {
    auto it = std::find_if(fonts.begin(), fonts.end(), [&](const auto& f) { return f.get() == font(h); });
    if (it != fonts.end()) fonts.erase(it);
}

int WebDocumentContainer::text_width(const char* text, litehtml::uint_ptr h) {
    WebFont* f = font(h);
    return f ? f->textWidth(text) : 0;
}

void WebDocumentContainer::draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr h, litehtml::web_color color,
                                     const litehtml::position& pos) {
    WebFont* f = font(h);
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    if (!f || !cr || !text || !*text || color.alpha == 0) return;
    bool blank = std::all_of(text, text + std::strlen(text), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
    if (blank && !f->decoration()) return;
    const WebFont::Metrics face = f->metrics();
    cairo_save(cr);
    applyClips(cr);
    setColor(cr, color);
    double baseline = pos.y + pos.height - std::lround(face.descent);
    if (!blank) {
        PangoLayout* l = f->shaped(text);
        cairo_move_to(cr, pos.x, baseline - static_cast<double>(pango_layout_get_baseline(l)) / PANGO_SCALE);
        pango_cairo_show_layout(cr, l);
    }
    double thickness = std::max(1.0, face.size / 14);
    auto line = [&](double y) {
        cairo_rectangle(cr, pos.x, y, pos.width, thickness);
        cairo_fill(cr);
    };
    if (f->decoration() & litehtml::font_decoration_underline) line(baseline + thickness);
    if (f->decoration() & litehtml::font_decoration_linethrough) line(baseline - face.size * 0.3);
    if (f->decoration() & litehtml::font_decoration_overline) line(pos.y);
    cairo_restore(cr);
}

int WebDocumentContainer::pt_to_px(int pt) const { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }

int WebDocumentContainer::get_default_font_size() const { return 16; }

const char* WebDocumentContainer::get_default_font_name() const { return "sans-serif"; }

void WebDocumentContainer::drawImage(cairo_t* cr, UIImage* image, double x, double y, double w, double h) {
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

void WebDocumentContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& m) {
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

void WebDocumentContainer::load_image(const char* src, const char* baseurl, bool) { want(absolute(src, baseurl), false); }

void WebDocumentContainer::get_image_size(const char* src, const char* baseurl, litehtml::size& sz) {
    sz.width = sz.height = 0;
    auto it = resources.find(absolute(src, baseurl));
    if (it == resources.end() || !it->second.image) return;
    sz.width = it->second.image->pixelWidth();
    sz.height = it->second.image->pixelHeight();
}

void WebDocumentContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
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

void WebDocumentContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos, bool) {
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
        auto side = [&](int bw, const litehtml::web_color& c, double x0, double y0, double x1, double y1, double x2, double y2,
                        double x3, double y3) {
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

void WebDocumentContainer::set_caption(const char* caption) { title = caption ? caption : ""; }

void WebDocumentContainer::set_base_url(const char* baseURL) {
    if (!baseURL || !*baseURL) return;
    std::string b = urlloader::resolve(url, baseURL);
    if (!b.empty()) base = b;
}

void WebDocumentContainer::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}

void WebDocumentContainer::on_anchor_click(const char*, const litehtml::element::ptr&) {}

void WebDocumentContainer::set_cursor(const char*) {}

void WebDocumentContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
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

void WebDocumentContainer::import_css(litehtml::tstring& text, const litehtml::tstring& href, litehtml::tstring& baseurl) {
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

void WebDocumentContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) {
    clips.emplace_back(pos, radius);
}

void WebDocumentContainer::del_clip() {
    if (!clips.empty()) clips.pop_back();
}

void WebDocumentContainer::get_client_rect(litehtml::position& client) const {
    client.x = client.y = 0;
    client.width = static_cast<int>(viewportWidth);
    client.height = static_cast<int>(viewportHeight);
}

std::shared_ptr<litehtml::element> WebDocumentContainer::create_element(const char*, const litehtml::string_map&,
                                                                        const std::shared_ptr<litehtml::document>&) {
    return nullptr;
}

void WebDocumentContainer::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = static_cast<int>(viewportWidth);
    media.height = media.device_height = static_cast<int>(viewportHeight);
    media.color = 8;
    media.color_index = 0;
    media.monochrome = 0;
    media.resolution = 96;
}

void WebDocumentContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    language = "en";
    culture = "";
}
