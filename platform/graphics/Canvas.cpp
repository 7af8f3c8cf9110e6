#include "platform/graphics/Canvas.h"

#include "platform/graphics/Blur.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"

#include <cairo.h>
#include <fcntl.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <vector>

namespace {

int pixelsFor(double points, double scale) {
    double px = std::ceil(points * scale - 1e-9);
    if (!(px >= 1)) return 1;
    return px > 32767 ? 32767 : static_cast<int>(px); // Cairo's largest image surface
}

void pathOf(cairo_t* cr, const Path& p) {
    cairo_new_path(cr);
    for (const Path::Element& e : p.elements) {
        switch (e.op) {
        case Path::Op::MoveTo:
            cairo_move_to(cr, e.points[0].x, e.points[0].y);
            break;
        case Path::Op::LineTo:
            cairo_line_to(cr, e.points[0].x, e.points[0].y);
            break;
        case Path::Op::CurveTo:
            cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
            break;
        case Path::Op::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

// Device-pixel bounding box of a user-space rectangle under the current transform.
void deviceBox(cairo_t* cr, CGRect r, double& x0, double& y0, double& x1, double& y1) {
    double xs[4] = {r.minX(), r.maxX(), r.maxX(), r.minX()}, ys[4] = {r.minY(), r.minY(), r.maxY(), r.maxY()};
    x0 = y0 = INFINITY;
    x1 = y1 = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        x0 = std::min(x0, xs[i]);
        x1 = std::max(x1, xs[i]);
        y0 = std::min(y0, ys[i]);
        y1 = std::max(y1, ys[i]);
    }
}

// Pixels per point of the current transform (its average linear scale).
double deviceScale(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The determinant is the factor by which areas grow, so its root is a length factor: scales of
    // 2 and 8 give 4. Rotation leaves it unchanged, and abs covers a mirrored transform.
    return std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
}

// Layout metrics shared by measuring and drawing: fractional positions, unhinted metrics,
// so a measured size is the size drawn at any scale.
void configureContext(PangoContext* ctx) {
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(ctx, opts);
    cairo_font_options_destroy(opts);
    pango_context_set_round_glyph_positions(ctx, FALSE);
}

// Layout needs a context, not a surface: the measuring calls share one per thread, made once.
PangoContext* measuringContext() {
    thread_local PangoContext* ctx = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        configureContext(c);
        return c;
    }();
    return ctx;
}

// The text as it is handed to Pango, whose cost must stay linear in the text's length:
// - a text of at most `lines` lines shows no more than kBytesPerLine bytes a line, so the
//   rest is left out before layout (it would only end in the ellipsis);
// - Pango breaks a word that is longer than a line by trying ever shorter pieces of it,
//   which is quadratic in the word's length, so a run of more than kLongRun characters
//   without a blank gets a zero-width space after each character: the same lines, broken
//   where the characters fill them, found in one pass.
struct PangoText {
    static constexpr size_t kBytesPerLine = 4096;
    static constexpr size_t kLongRun = 128;
    static constexpr std::string_view kZeroWidthSpace = "\u200B";

    std::string text;                  // what Pango lays out
    std::vector<size_t> insertedAfter; // offsets of the text given after which a space went in
    size_t kept = 0;                   // bytes of the text given that are laid out

    PangoText(const std::string& utf8, double width, int lines) {
        size_t keep = utf8.size();
        if (width > 0 && lines > 0 && keep / static_cast<size_t>(lines) > kBytesPerLine) {
            keep = static_cast<size_t>(lines) * kBytesPerLine;
            while (keep > 0 && (static_cast<unsigned char>(utf8[keep]) & 0xC0) == 0x80) --keep;
        }
        kept = keep;
        std::string_view shown(utf8.data(), keep);
        if (width <= 0 || lines == 1 || !hasLongRun(shown)) {
            text.assign(shown);
            return;
        }
        text.reserve(shown.size() + shown.size() / 2);
        size_t runStart = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            char c = shown[i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                appendRun(shown.substr(runStart, i - runStart), runStart);
                text += c;
                runStart = i + 1;
            }
        }
        appendRun(shown.substr(runStart), runStart);
    }
    // Where an offset of the text given lies in the text handed to Pango.
    size_t map(size_t offset) const {
        if (offset >= kept) return text.size();
        size_t before =
            static_cast<size_t>(std::lower_bound(insertedAfter.begin(), insertedAfter.end(), offset) - insertedAfter.begin());
        return offset + before * kZeroWidthSpace.size();
    }

    // The offset of the text given at an index of the text handed to Pango.
    size_t unmap(size_t index) const {
        // Spaces inserted before index: the k-th stands at insertedAfter[k] + k spaces in.
        size_t lo = 0, hi = insertedAfter.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (insertedAfter[mid] + mid * kZeroWidthSpace.size() < index) lo = mid + 1;
            else hi = mid;
        }
        return std::min(kept, index - std::min(index, lo * kZeroWidthSpace.size()));
    }

private:
    static bool hasLongRun(std::string_view s) {
        size_t run = 0;
        for (char c : s) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') run = 0;
            else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++run > kLongRun) return true;
        }
        return false;
    }
    void appendRun(std::string_view run, size_t at) {
        if (g_utf8_strlen(run.data(), static_cast<gssize>(run.size())) <= static_cast<glong>(kLongRun)) {
            text.append(run);
            return;
        }
        for (size_t i = 0; i < run.size();) {
            size_t next = static_cast<size_t>(g_utf8_next_char(run.data() + i) - run.data());
            next = std::min(next, run.size());
            text.append(run.substr(i, next - i));
            // Not before a combining mark, which belongs to the character before it.
            bool markNext =
                next < run.size() &&
                g_unichar_ismark(g_utf8_get_char_validated(run.data() + next, static_cast<gssize>(run.size() - next)));
            if (next < run.size() && !markNext) {
                text.append(kZeroWidthSpace);
                insertedAfter.push_back(at + next);
            }
            i = next;
        }
    }
};

void configureLayout(PangoLayout* layout, const PangoText& laid, const UIFont* font, double width, int lines) {
    PangoFontDescription* fd = pango_font_description_from_string(font ? font->pangoDescription().c_str() : "Inter, 17px");
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
    pango_layout_set_text(layout, laid.text.data(), static_cast<int>(laid.text.size()));
    if (width > 0) {
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        if (lines != 1) pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        if (lines > 0) {
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            pango_layout_set_height(layout, -lines);
        }
    }
}

// Uses the logical extents, which follow advances and line heights, rather than the ink box, so
// the size does not depend on which letters happen to have ascenders or descenders. Pango units
// are divided by PANGO_SCALE to give points.
CGSize logicalSize(PangoLayout* layout) {
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    return {double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
}

// Maps 0..1 onto Pango's 16-bit colour range, rounding to nearest: 0.5 gives 32768. Values outside
// the range are clamped first, so the cast cannot wrap.
uint16_t channel16(double v) { return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// Premultiplied native ARGB rows into premultiplied RGBA bytes.
std::vector<uint8_t> toRGBA(cairo_surface_t* s, int w, int h) {
    cairo_surface_flush(s);
    const uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    uint8_t* d = out.data();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x, d += 4) {
            uint32_t v = row[x];
            d[0] = uint8_t(v >> 16);
            d[1] = uint8_t(v >> 8);
            d[2] = uint8_t(v);
            d[3] = uint8_t(v >> 24);
        }
    }
    return out;
}

} // namespace

void addRoundedRectPath(cairo_t* cr, CGRect r, double radius) {
    // A radius of 30 on a 100 × 40 rectangle becomes 20, which turns the short sides into half
    // circles and keeps the arcs from overlapping.
    radius = std::clamp(radius, 0.0, std::min(r.size.width, r.size.height) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
        return;
    }
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    // Without a new sub-path Cairo would draw a line from any current point to the start of the
    // first arc.
    cairo_new_sub_path(cr);
    // The arcs run from the top right corner clockwise on screen, y pointing down. Cairo joins
    // each arc to the previous one with a straight edge, and closing the path adds the top edge.
    cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// An unusable scale (zero, negative, NaN or infinite) becomes 1. The sizes are computed from
// scale_, so it must stay declared before width_ and height_ in the class: members are initialized
// in declaration order.
Canvas::Canvas(double widthPoints, double heightPoints, double scale)
    : scale_(scale > 0 && std::isfinite(scale) ? scale : 1), width_(pixelsFor(widthPoints, scale_)),
      height_(pixelsFor(heightPoints, scale_)) {
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, scale_, scale_);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Canvas::copyFrom(const Canvas& source, int x, int y) {
    const uint8_t* from = source.pixels();
    cairo_surface_flush(surface_);
    uint8_t* to = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + source.width_, width_), y1 = std::min(y + source.height_, height_);
    if (!from || !to || x1 <= x0 || y1 <= y0) return;
    for (int row = y0; row < y1; ++row)
        std::memcpy(to + static_cast<size_t>(row) * stride + static_cast<size_t>(x0) * 4,
                    from + static_cast<size_t>(row - y) * source.stride() + static_cast<size_t>(x0 - x) * 4,
                    static_cast<size_t>(x1 - x0) * 4);
    cairo_surface_mark_dirty_rectangle(surface_, x0, y0, x1 - x0, y1 - y0);
}

const uint8_t* Canvas::pixels() const {
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}
int Canvas::stride() const { return cairo_image_surface_get_stride(surface_); }

void Canvas::drawPixels(const uint8_t* argb, int width, int height, int stride, CGRect dest) {
    if (!argb || width <= 0 || height <= 0 || stride < width * 4 || dest.size.width <= 0 || dest.size.height <= 0) return;
    cairo_surface_t* src =
        cairo_image_surface_create_for_data(const_cast<uint8_t*>(argb), CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(src) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(src);
        return;
    }
    cairo_save(cr_);
    cairo_rectangle(cr_, dest.origin.x, dest.origin.y, dest.size.width, dest.size.height);
    cairo_clip(cr_);
    cairo_translate(cr_, dest.origin.x, dest.origin.y);
    cairo_scale(cr_, dest.size.width / width, dest.size.height / height);
    cairo_set_source_surface(cr_, src, 0, 0);
    // One pixel for one pixel at full size: no filtering cost nor blur.
    bool exact = std::fabs(dest.size.width * scale_ - width) < 0.5 && std::fabs(dest.size.height * scale_ - height) < 0.5;
    cairo_pattern_set_filter(cairo_get_source(cr_), exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(src);
}

void Canvas::save() { cairo_save(cr_); }
void Canvas::restore() { cairo_restore(cr_); }
void Canvas::translate(double dx, double dy) { cairo_translate(cr_, dx, dy); }
void Canvas::concat(const CGAffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    // t is applied to coordinates before the transform already in place, so nested calls compose
    // from the outside in.
    cairo_transform(cr_, &m);
}
void Canvas::clipRect(CGRect r) {
    cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
    // Cairo intersects the new clip with the current one. A clip can therefore only shrink until
    // restore brings back the one in force at save.
    cairo_clip(cr_);
}
void Canvas::clipRoundedRect(CGRect r, double radius) {
    addRoundedRectPath(cr_, r, radius);
    cairo_clip(cr_);
}

void Canvas::clear() {
    cairo_save(cr_);
    cairo_reset_clip(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void Canvas::setSource(const UIColor* color) {
    if (UIImage* image = color->patternImage()) {
        cairo_surface_t* s = image->cairoSurface();
        if (!s) {
            cairo_set_source_rgba(cr_, 0, 0, 0, 0);
            return;
        }
        cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, image->scale(), image->scale());
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr_, p);
        cairo_pattern_destroy(p);
        return;
    }
    cairo_set_source_rgba(cr_, color->red(), color->green(), color->blue(), color->alpha());
}

// Fills the current path with a colour; a pattern's alpha needs a paint through the path.
static void fillWith(cairo_t* cr, const UIColor* color, bool stroke) {
    if (color->patternImage() && color->alpha() < 1) {
        cairo_save(cr);
        if (stroke) {
            // Stroke the outline into a group, then lay the group down at the alpha.
            cairo_push_group(cr);
            cairo_stroke(cr);
            cairo_pop_group_to_source(cr);
        } else {
            cairo_clip(cr);
        }
        cairo_paint_with_alpha(cr, color->alpha());
        cairo_restore(cr);
        return;
    }
    if (stroke) cairo_stroke(cr);
    else cairo_fill(cr);
}

void Canvas::fillRect(CGRect r, const UIColor* color) {
    if (!color) return;
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
    setSource(color);
    fillWith(cr_, color, false);
}

void Canvas::fillRoundedRect(CGRect r, double radius, const UIColor* color) {
    if (!color) return;
    cairo_new_path(cr_);
    addRoundedRectPath(cr_, r, radius);
    setSource(color);
    fillWith(cr_, color, false);
}

// The stroke is centred on the rectangle's edge, so half of lineWidth falls outside r. The width
// is in user space and grows with the transform.
void Canvas::strokeRect(CGRect r, const UIColor* color, double lineWidth) {
    if (!color || !(lineWidth > 0)) return;
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_set_line_width(cr_, lineWidth);
    setSource(color);
    fillWith(cr_, color, true);
}

void Canvas::drawLine(CGPoint from, CGPoint to, const UIColor* color, double lineWidth) {
    if (!color || !(lineWidth > 0)) return;
    cairo_new_path(cr_);
    cairo_move_to(cr_, from.x, from.y);
    cairo_line_to(cr_, to.x, to.y);
    cairo_set_line_width(cr_, lineWidth);
    setSource(color);
    fillWith(cr_, color, true);
}

void Canvas::fillPath(const Path& path, const UIColor* color) {
    if (!color || path.empty()) return;
    pathOf(cr_, path);
    setSource(color);
    fillWith(cr_, color, false);
}

void Canvas::strokePath(const Path& path, const UIColor* color, double lineWidth) {
    if (!color || path.empty() || !(lineWidth > 0)) return;
    pathOf(cr_, path);
    cairo_set_line_width(cr_, lineWidth);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    setSource(color);
    fillWith(cr_, color, true);
}

void Canvas::drawImage(const UIImage* image, CGRect dest, double alpha) {
    if (!image || !(dest.size.width > 0) || !(dest.size.height > 0) || !(alpha > 0)) return;
    // Shrunk to a whole number of device pixels, the picture is drawn from its shrunk copy,
    // which holds exactly what the filter would give there, instead of filtering it anew.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0) {
        const double x = m.xx * dest.origin.x + m.x0, y = m.yy * dest.origin.y + m.y0;
        const double w = m.xx * dest.size.width, h = m.yy * dest.size.height;
        auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
        if (whole(w) && whole(h) && std::round(w) <= image->pixelWidth() && std::round(h) <= image->pixelHeight() &&
            (std::round(w) < image->pixelWidth() || std::round(h) < image->pixelHeight())) {
            if (cairo_surface_t* shrunk =
                    image->scaledSurface(static_cast<int>(std::round(w)), static_cast<int>(std::round(h)))) {
                // Off whole pixels (a picture sliding in) the copy is only moved, which gives
                // the same pixels wherever drawing of this part of the screen starts.
                double px = whole(x) ? std::round(x) : x, py = whole(y) ? std::round(y) : y;
                cairo_save(cr_);
                cairo_new_path(cr_);
                cairo_identity_matrix(cr_);
                cairo_set_source_surface(cr_, shrunk, px, py);
                cairo_rectangle(cr_, px, py, std::round(w), std::round(h));
                cairo_clip(cr_);
                cairo_paint_with_alpha(cr_, std::min(alpha, 1.0));
                cairo_restore(cr_);
                return;
            }
        }
    }
    cairo_surface_t* s = image->cairoSurface();
    if (!s) return;
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_translate(cr_, dest.origin.x, dest.origin.y);
    cairo_scale(cr_, dest.size.width / image->pixelWidth(), dest.size.height / image->pixelHeight());
    cairo_set_source_surface(cr_, s, 0, 0);
    cairo_pattern_t* p = cairo_get_source(cr_);
    cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr_, 0, 0, image->pixelWidth(), image->pixelHeight());
    cairo_clip(cr_);
    cairo_paint_with_alpha(cr_, std::min(alpha, 1.0));
    cairo_restore(cr_);
}

// Pushing a group also saves the drawing state and popping it restores that state, so each
// beginLayer needs its endLayer, and saves made in between must be restored before it.
void Canvas::beginLayer() { cairo_push_group(cr_); }
void Canvas::endLayer(double opacity) {
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0));
}

CGSize Canvas::measureText(const std::string& utf8, const UIFont* font, double maxWidth, int numberOfLines) {
    if (utf8.empty()) return {0, 0};
    PangoLayout* layout = pango_layout_new(measuringContext());
    configureLayout(layout, PangoText(utf8, maxWidth, numberOfLines), font, maxWidth, numberOfLines);
    CGSize size = logicalSize(layout);
    g_object_unref(layout);
    return size;
}

Canvas::TextLines Canvas::lineStarts(const std::string& utf8, const UIFont* font, double width) {
    TextLines out;
    PangoLayout* layout = pango_layout_new(measuringContext());
    PangoText laid(utf8, width, 0);
    configureLayout(layout, laid, font, width, 0);
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        out.starts.push_back(laid.unmap(static_cast<size_t>(std::max(0, line ? line->start_index : 0))));
        out.tops.push_back(static_cast<double>(logical.y) / PANGO_SCALE);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    out.height = logicalSize(layout).height;
    g_object_unref(layout);
    return out;
}

int Canvas::missingGlyphCount(const std::string& utf8, const UIFont* font) {
    if (utf8.empty()) return 0;
    PangoLayout* layout = pango_layout_new(measuringContext());
    configureLayout(layout, PangoText(utf8, 0, 1), font, 0, 1);
    int missing = pango_layout_get_unknown_glyphs_count(layout);
    g_object_unref(layout);
    return missing;
}

CGRect Canvas::caretRect(const std::string& utf8, const UIFont* font, double width, TextAlignment align, int numberOfLines,
                         size_t byteIndex) {
    PangoLayout* layout = pango_layout_new(measuringContext());
    // An empty text still has a line, whose height the caret takes.
    PangoText laid(utf8, width, numberOfLines);
    configureLayout(layout, laid, font, width, numberOfLines);
    pango_layout_set_alignment(layout, align == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                       : align == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                       : PANGO_ALIGN_LEFT);
    PangoRectangle strong, weak;
    int index = static_cast<int>(laid.map(std::min(byteIndex, utf8.size())));
    pango_layout_get_cursor_pos(layout, index, &strong, &weak);
    g_object_unref(layout);
    return {{double(strong.x) / PANGO_SCALE, double(strong.y) / PANGO_SCALE}, {0, double(strong.height) / PANGO_SCALE}};
}

void Canvas::layoutAndShow(const std::string& utf8, const std::vector<TextRun>* runs, const UIFont* font, const UIColor* color,
                           CGRect rect, TextAlignment align, int numberOfLines, bool top) {
    if (utf8.empty()) return;
    PangoLayout* layout = pango_cairo_create_layout(cr_);
    configureContext(pango_layout_get_context(layout));
    pango_layout_context_changed(layout);
    PangoText laid(utf8, rect.size.width, numberOfLines);
    configureLayout(layout, laid, font, rect.size.width, numberOfLines);
    pango_layout_set_alignment(layout, align == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                       : align == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                       : PANGO_ALIGN_LEFT);
    if (runs && !runs->empty()) {
        PangoAttrList* attrs = pango_attr_list_new();
        for (const TextRun& run : *runs) {
            if (!run.color || run.start >= utf8.size()) continue;
            size_t end = laid.map(std::min(utf8.size(), run.start + std::min(run.length, utf8.size())));
            const UIColor* c = run.color.get();
            PangoAttribute* fg = pango_attr_foreground_new(channel16(c->red()), channel16(c->green()), channel16(c->blue()));
            PangoAttribute* fa = pango_attr_foreground_alpha_new(std::max<uint16_t>(1, channel16(c->alpha())));
            fg->start_index = fa->start_index = static_cast<guint>(laid.map(run.start));
            fg->end_index = fa->end_index = static_cast<guint>(end);
            pango_attr_list_insert(attrs, fg);
            pango_attr_list_insert(attrs, fa);
        }
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    CGSize size = logicalSize(layout);
    double y = top ? rect.origin.y : rect.origin.y + (rect.size.height - size.height) / 2;
    cairo_save(cr_);
    if (color) setSource(color);
    else cairo_set_source_rgba(cr_, 0, 0, 0, 1);
    cairo_move_to(cr_, rect.origin.x, y);
    pango_cairo_show_layout(cr_, layout);
    cairo_new_path(cr_);
    cairo_restore(cr_);
    g_object_unref(layout);
}

void Canvas::drawText(const std::string& utf8, const UIFont* font, const UIColor* color, CGRect rect, TextAlignment align,
                      int numberOfLines, bool top) {
    if (!color) return;
    layoutAndShow(utf8, nullptr, font, color, rect, align, numberOfLines, top);
}

void Canvas::drawAttributedText(const std::string& utf8, const std::vector<TextRun>& runs, const UIFont* font,
                                const UIColor* color, CGRect rect, TextAlignment align, int numberOfLines, bool top) {
    layoutAndShow(utf8, &runs, font, color, rect, align, numberOfLines, top);
}

void Canvas::blurRect(CGRect logicalRect, double radiusPoints) {
    // The blur counts device pixels: 10 points at scale 2 give 20. A radius that rounds to 0
    // leaves the pixels untouched.
    int radius = static_cast<int>(std::lround(radiusPoints * deviceScale(cr_)));
    if (radius <= 0) return;
    double fx0, fy0, fx1, fy1;
    deviceBox(cr_, logicalRect, fx0, fy0, fx1, fy1);
    // The box is rounded outwards to include partly covered pixels, then clamped to the surface so
    // that the blur stays inside its memory. A rectangle wholly outside collapses to an empty
    // range and returns below.
    int x0 = static_cast<int>(std::clamp(std::floor(fx0), 0.0, double(width_)));
    int y0 = static_cast<int>(std::clamp(std::floor(fy0), 0.0, double(height_)));
    int x1 = static_cast<int>(std::clamp(std::ceil(fx1), 0.0, double(width_)));
    int y1 = static_cast<int>(std::clamp(std::ceil(fy1), 0.0, double(height_)));
    if (x0 >= x1 || y0 >= y1) return;
    cairo_surface_flush(surface_);
    uint8_t* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    boxBlurRGBA(data + static_cast<size_t>(y0) * stride + static_cast<size_t>(x0) * 4, x1 - x0, y1 - y0, stride, radius);
    cairo_surface_mark_dirty_rectangle(surface_, x0, y0, x1 - x0, y1 - y0);
}

namespace {

// Blurred shadows of large rectangles, kept by size, corners, blur and colour: a view that
// moves (a sliding screen) casts the same shadow every frame, and blurring a screen-sized
// bitmap costs more than the rest of the frame.
class ShadowCache {
public:
    static constexpr double kMinPixels = 65536; // smaller shadows are blurred each time
    // Checked by drawShadow with the margins included. At 4 bytes a pixel one entry takes up to
    // about 32 MiB, and every thread that draws large shadows has its own cache.
    static constexpr double kMaxPixels = 8 * 1024 * 1024;
    static constexpr size_t kEntries = 6;

    ~ShadowCache() {
        for (Entry& e : entries_) cairo_surface_destroy(e.surface);
    }
    // The blurred shadow of a width × height device-pixel rectangle placed at (margin,
    // margin) in a surface with that margin all round; null when it cannot be made.
    cairo_surface_t* get(double width, double height, double corner, int blur, int margin, const UIColor* color) {
        Key key{std::lround(width * 256),
                std::lround(height * 256),
                std::lround(corner * 256),
                blur,
                {color->red(), color->green(), color->blue(), color->alpha()}};
        ++clock_;
        for (Entry& e : entries_)
            if (e.key == key) {
                e.used = clock_;
                return e.surface;
            }
        int w = static_cast<int>(std::ceil(width)) + 2 * margin, h = static_cast<int>(std::ceil(height)) + 2 * margin;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
        cairo_t* t = cairo_create(surface);
        addRoundedRectPath(t, CGRectMake(margin, margin, width, height), corner);
        cairo_set_source_rgba(t, color->red(), color->green(), color->blue(), color->alpha());
        cairo_fill(t);
        cairo_destroy(t);
        cairo_surface_flush(surface);
        boxBlurRGBA(cairo_image_surface_get_data(surface), w, h, cairo_image_surface_get_stride(surface), blur);
        cairo_surface_mark_dirty(surface);
        if (entries_.size() == kEntries) {
            auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                           [](const Entry& a, const Entry& b) { return a.used < b.used; });
            cairo_surface_destroy(oldest->surface);
            entries_.erase(oldest);
        }
        entries_.push_back({key, surface, clock_});
        return surface;
    }

private:
    struct Key {
        long width, height, corner; // device pixels × 256
        int blur;                   // device pixels
        std::array<double, 4> rgba; // the shadow colour
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;                  // what was blurred
        cairo_surface_t* surface; // the blurred picture, owned
        unsigned long used;       // clock_ at the last use
    };
    std::vector<Entry> entries_; // at most kEntries
    unsigned long clock_ = 0;    // counts lookups
};

} // namespace

void Canvas::drawShadow(CGRect shape, double cornerRadius, const UIColor* color, double opacity, CGSize offset, double radius) {
    if (!color || !(opacity > 0) || !(shape.size.width > 0) || !(shape.size.height > 0)) return;
    CGRect shadow = shape;
    shadow.origin.x += offset.width;
    shadow.origin.y += offset.height;
    int blur = static_cast<int>(std::lround(std::max(0.0, radius) * deviceScale(cr_)));
    int margin = 2 * blur + 2;
    double fx0, fy0, fx1, fy1;
    deviceBox(cr_, shadow, fx0, fy0, fx1, fy1);

    // Under a plain scale and translation a large shadow comes from the cache, placed on
    // whole device pixels.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    double area = (fx1 - fx0) * (fy1 - fy0);
    if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0 && std::abs(m.xx - m.yy) < 1e-9 && area >= ShadowCache::kMinPixels &&
        (fx1 - fx0 + 2 * margin) * (fy1 - fy0 + 2 * margin) <= ShadowCache::kMaxPixels) {
        static thread_local ShadowCache cache;
        if (cairo_surface_t* picture = cache.get(fx1 - fx0, fy1 - fy0, std::max(0.0, cornerRadius) * m.xx, blur, margin, color)) {
            cairo_save(cr_);
            cairo_identity_matrix(cr_);
            cairo_set_source_surface(cr_, picture, std::round(fx0) - margin, std::round(fy0) - margin);
            cairo_paint_with_alpha(cr_, std::min(opacity, 1.0));
            cairo_restore(cr_);
            return;
        }
    }
    // Only the part that can reach the surface is rendered.
    int x0 = static_cast<int>(std::clamp(std::floor(fx0) - margin, double(-margin), double(width_ + margin)));
    int y0 = static_cast<int>(std::clamp(std::floor(fy0) - margin, double(-margin), double(height_ + margin)));
    int x1 = static_cast<int>(std::clamp(std::ceil(fx1) + margin, double(-margin), double(width_ + margin)));
    int y1 = static_cast<int>(std::clamp(std::ceil(fy1) + margin, double(-margin), double(height_ + margin)));
    if (x0 >= x1 || y0 >= y1) return;

    cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, x1 - x0, y1 - y0);
    if (cairo_surface_status(tmp) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(tmp);
        return;
    }
    cairo_t* t = cairo_create(tmp);
    m.x0 -= x0;
    m.y0 -= y0;
    cairo_set_matrix(t, &m);
    addRoundedRectPath(t, shadow, cornerRadius);
    cairo_set_source_rgba(t, color->red(), color->green(), color->blue(), color->alpha());
    cairo_fill(t);
    cairo_destroy(t);
    cairo_surface_flush(tmp);
    boxBlurRGBA(cairo_image_surface_get_data(tmp), x1 - x0, y1 - y0, cairo_image_surface_get_stride(tmp), blur);
    cairo_surface_mark_dirty(tmp);

    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_source_surface(cr_, tmp, x0, y0);
    cairo_paint_with_alpha(cr_, std::min(opacity, 1.0));
    cairo_restore(cr_);
    cairo_surface_destroy(tmp);
}

objc::Strong<UIImage> Canvas::snapshot() const {
    return UIImage::imageWithPixels(width_, height_, scale_, toRGBA(surface_, width_, height_));
}

bool Canvas::writePNG(const std::string& hostPath) const {
    std::vector<uint8_t> rgba = toRGBA(surface_, width_, height_);
    std::vector<uint8_t> png = graphics::encodePNG(rgba.data(), width_, height_, static_cast<size_t>(width_) * 4);
    if (png.empty()) return false;
    // Opened without blocking and written only when it is a regular file: a FIFO
    // or a device at the path must never stall the process drawing the screen.
    int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0;
    for (size_t done = 0; ok && done < png.size();) {
        ssize_t n = ::write(fd, png.data() + done, png.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && ok;
}

uint32_t Canvas::pixelAt(int px, int py) const {
    if (px < 0 || py < 0 || px >= width_ || py >= height_) return 0;
    cairo_surface_flush(surface_);
    const uint8_t* data = cairo_image_surface_get_data(surface_);
    uint32_t v = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(py) * stride())[px];
    uint32_t a = v >> 24;
    if (a == 0) return 0;
    // Undoes the multiplication by alpha, rounding to nearest: for the stored value 0x80400000,
    // red is (64 * 255 + 64) / 128 = 128, giving 0x80000080. The limit of 255 keeps a component
    // larger than its alpha from running into the neighbouring byte.
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return un((v >> 16) & 0xff) << 24 | un((v >> 8) & 0xff) << 16 | un(v & 0xff) << 8 | a;
}
