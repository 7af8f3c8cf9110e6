#pragma once
// The renderer: a Cairo image surface of W×H logical points at a scale (pixels per point),
// shapes and images through Cairo, text through Pango. Pixels are premultiplied ARGB in
// native byte order (B, G, R, A in memory on little-endian machines).
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"
#include "platform/objc/Object.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class UIColor;
class UIFont;
class UIImage;
struct _cairo;
struct _cairo_surface;

enum class TextAlignment {
    Left,
    Center,
    Right
};

// Adds a rectangle with rounded corners (the radius clamped to half the shorter side)
// as a closed sub-path of cr; for the renderers built on Cairo.
void addRoundedRectPath(_cairo* cr, CGRect r, double radius);

// A colour over bytes [start, start + length) of a UTF-8 text.
struct TextRun {
    size_t start = 0;            // first byte
    size_t length = 0;           // bytes
    objc::Strong<UIColor> color; // foreground colour of these bytes
};

class Canvas {
public:
    // Sizes are rounded up to whole pixels; a size below one pixel gives a 1-pixel surface.
    Canvas(double widthPoints, double heightPoints, double scale = 2);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    double scale() const { return scale_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    // The surface's pixels (after flushing), for presenting them: pixelHeight rows of stride bytes.
    const uint8_t* pixels() const;
    int stride() const;
    // Puts every pixel of source (of this canvas's scale) at pixel (x, y), as it is; the parts
    // outside this canvas are left out.
    void copyFrom(const Canvas& source, int x, int y);

    void save();
    void restore();
    void translate(double dx, double dy);
    void concat(const CGAffineTransform& t);
    void clipRect(CGRect r);
    void clipRoundedRect(CGRect r, double radius);

    // Everything transparent (ignores clip and transform).
    void clear();
    void fillRect(CGRect r, const UIColor* color);
    void fillRoundedRect(CGRect r, double radius, const UIColor* color);
    void strokeRect(CGRect r, const UIColor* color, double lineWidth = 1);
    void drawLine(CGPoint from, CGPoint to, const UIColor* color, double lineWidth = 1);
    void fillPath(const Path& path, const UIColor* color);
    void strokePath(const Path& path, const UIColor* color, double lineWidth = 1);
    // The whole image scaled into dest; alpha multiplies the image's own.
    void drawImage(const UIImage* image, CGRect dest, double alpha = 1);
    // Premultiplied ARGB32 pixels (this canvas's own format) scaled into dest; the pixels
    // are read during the call only.
    void drawPixels(const uint8_t* argb, int width, int height, int stride, CGRect dest);

    // Everything drawn until endLayer is composed as one, at that opacity (view alpha).
    void beginLayer();
    void endLayer(double opacity);

    // Size of the laid-out text; maxWidth <= 0 means unbounded; numberOfLines 0 means any.
    static CGSize measureText(const std::string& utf8, const UIFont* font, double maxWidth, int numberOfLines = 0);
    // The lines of the text as drawText lays it out in that width with any number of lines,
    // top aligned: the byte offset of the text where each begins and the top of each; and
    // the height of them all.
    struct TextLines {
        std::vector<size_t> starts; // byte offsets, the first 0
        std::vector<double> tops;   // points from the top of the first line
        double height = 0;
    };
    static TextLines lineStarts(const std::string& utf8, const UIFont* font, double width);
    // How many characters of the text no installed font of the font's family list can show.
    static int missingGlyphCount(const std::string& utf8, const UIFont* font);
    // Lays the text out in rect's width (wrapping by words when more than one line is
    // allowed, ending the last line with an ellipsis when it does not fit) and centres the
    // block vertically unless top is set.
    void drawText(const std::string& utf8, const UIFont* font, const UIColor* color, CGRect rect, TextAlignment align,
                  int numberOfLines = 1, bool top = false);
    // The same with foreground colours over byte ranges; bytes outside every run take color.
    void drawAttributedText(const std::string& utf8, const std::vector<TextRun>& runs, const UIFont* font, const UIColor* color,
                            CGRect rect, TextAlignment align, int numberOfLines = 1, bool top = false);

    // Where a caret before byte index of the text stands, laid out as drawText lays it out
    // in a rect of the given width at the origin (top aligned): x and y of its top, zero
    // width, the line's height. An empty text gives the caret of an empty line.
    static CGRect caretRect(const std::string& utf8, const UIFont* font, double width, TextAlignment align, int numberOfLines,
                            size_t byteIndex);

    // Blurs, in place, the pixels already drawn under rect (current transform's bounding
    // box, clipped to the surface; the clip is not applied). Radius in points.
    void blurRect(CGRect logicalRect, double radiusPoints);
    // A blurred shadow of a (rounded) rectangle in the colour at opacity, moved by offset;
    // radius in points (0 gives a sharp shadow).
    void drawShadow(CGRect shape, double cornerRadius, const UIColor* color, double opacity, CGSize offset, double radius);

    // The pixels as a premultiplied RGBA image with this canvas's scale.
    objc::Strong<UIImage> snapshot() const;
    bool writePNG(const std::string& hostPath) const;
    // Straight (unpremultiplied) RGBA packed as 0xRRGGBBAA; 0 outside the surface.
    uint32_t pixelAt(int px, int py) const;

    _cairo* cairo() { return cr_; }
    _cairo_surface* surface() { return surface_; }

private:
    void setSource(const UIColor* color);
    void layoutAndShow(const std::string& utf8, const std::vector<TextRun>* runs, const UIFont* font, const UIColor* color,
                       CGRect rect, TextAlignment align, int numberOfLines, bool top);

    double scale_ = 2;                  // pixels per logical point
    int width_ = 0;                     // surface width in pixels
    int height_ = 0;                    // surface height in pixels
    _cairo_surface* surface_ = nullptr; // the ARGB32 image surface
    _cairo* cr_ = nullptr;              // drawing state, scaled by scale_
};
