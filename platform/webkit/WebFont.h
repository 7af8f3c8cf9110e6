#pragma once
// A font of a web page: a face of an installed family at a size, and the decoration of its
// text. The faces behind fonts (Pango descriptions and metrics, measured advances, shaped
// words) are kept per thread, for later pages too, as Pango keeps its own font caches: a
// page is laid out on one thread and may be drawn on another, and Pango objects never
// cross between threads. A font finds its face on the thread that uses it.
#include <cstdint>
#include <string>

typedef struct _PangoLayout PangoLayout;

class WebFont {
public:
    // faceName is a CSS family list; the generic names and the common families of the web
    // map onto Inter (sans), DejaVu Serif and DejaVu Sans Mono. size in CSS px.
    WebFont(const char* faceName, int size, int weight, bool italic, unsigned decoration);
    WebFont(const WebFont&) = delete;
    WebFont& operator=(const WebFont&) = delete;

    // litehtml font_decoration_* bits.
    unsigned decoration() const { return decoration_; }

    // The face's size and extent above and below the baseline, in CSS px.
    struct Metrics {
        double size = 16;
        double ascent = 0;
        double descent = 0;
    };
    Metrics metrics();
    // The width of UTF-8 text in whole CSS px (rounded up), summed from per-character
    // advances; a malformed byte counts as U+FFFD.
    int textWidth(const char* text);
    // text laid out in this font, ready to draw; owned by this thread's cache and valid
    // until the next call on this thread.
    PangoLayout* shaped(const char* text);

private:
    struct Face;
    struct Cache;
    Face& face();

    std::string key_;         // family|size|weight[i], a face's name in the cache
    std::string family_;      // installed family
    int size_ = 16;           // CSS px
    int weight_ = 400;        // 100 … 1000
    bool italic_ = false;     // italic style
    unsigned decoration_ = 0; // litehtml font_decoration_* bits
    Face* face_ = nullptr;    // in faceCache_'s faces, while faceGeneration_ holds
    const Cache* faceCache_ = nullptr;
    uint64_t faceGeneration_ = 0;
};
