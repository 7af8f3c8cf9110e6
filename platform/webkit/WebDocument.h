#pragma once
// A web page laid out by litehtml and drawn through the renderer: the document container
// (WebDocumentContainer: Pango text, Cairo backgrounds, borders, list markers and images),
// the user-agent style sheet, and the sub-resources (style sheets and images) the page
// asks for; the HTML is read ahead by HTMLPreScanner before it is parsed. Style sheets
// and images are handed in as they arrive; the page is rebuilt or laid out again then.
// A document is used by one thread at a time, but any thread: it may be built and laid out
// on a worker and drawn on the main thread afterwards. litehtml stays behind this header.
//
// Layout cost is bounded whatever the page: a page with more elements or words than the
// budget below is not built at all (exceedsBudget), tables nested deeper than
// kMaxTableNesting lay out as blocks, and elements nested deeper than kMaxNesting go.
#include "platform/graphics/Geometry.h"
#include "platform/graphics/UIImage.h"
#include "platform/objc/Object.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Canvas;

class WebDocument {
public:
    // Parses html (UTF-8) of the page at url (the base of its relative URLs). A page that
    // links style sheets is built once they have arrived (or failed); it is blank until then.
    WebDocument(std::string_view html, std::string url);

    // A body that arrived for a URL of the page before this document was made (null when
    // its load failed); it counts as asked for and is used as the page finds it.
    struct Body {
        std::string url;                                         // absolute, without fragment
        std::shared_ptr<const std::vector<unsigned char>> bytes; // null: the load failed
    };
    // Pictures decoded by earlier documents of the same page, by URL (null: did not decode);
    // a build adds the ones it decodes. Documents sharing one are built one at a time.
    using DecodedImages = std::map<std::string, objc::Strong<UIImage>>;
    // The page with the bodies that arrived so far, built at once unless a linked style
    // sheet is still missing.
    WebDocument(std::string_view html, std::string url, const std::vector<Body>& arrived, std::shared_ptr<DecodedImages> decoded);
    ~WebDocument();
    WebDocument(const WebDocument&) = delete;
    WebDocument& operator=(const WebDocument&) = delete;

    // The page's own URL and the base its links resolve against (a <base href> may move it).
    const std::string& url() const;
    const std::string& baseURL() const;
    // The text of <title>, empty when none.
    const std::string& title() const;
    // True when the page has more elements or words than a page may have; it stays blank.
    // The budget also bounds drawing, which visits every element of the page each frame.
    bool exceedsBudget() const;
    static constexpr size_t kMaxElements = 10000;
    static constexpr size_t kMaxWords = 30000;
    // Tables inside this many tables lay out as blocks (each level of table nesting
    // doubles the layout's work).
    static constexpr size_t kMaxTableNesting = 3;

    // Absolute URLs of style sheets and images the page needs and that were not asked
    // for before; each URL is asked for once.
    std::vector<std::string> takeRequests();
    // The body of a requested URL, or null when it failed; a style sheet rebuilds the
    // page at the next layout, an image lays it out again.
    void addResource(const std::string& url, const std::vector<unsigned char>* body);
    // True when something arrived since the last layout.
    bool needsLayout() const;

    // Makes the next layout() lay the page out again even when nothing changed.
    void setNeedsLayout();
    // Lays the page out at width CSS pixels (= points) in a viewport of that width and height.
    void layout(double width, double viewportHeight);
    // The laid-out size, at least the viewport's.
    CGSize contentSize() const;
    // Draws the page with its top left at the canvas's origin; only what meets clip
    // (document coordinates) is drawn.
    void draw(Canvas& canvas, CGRect clip);

    // The absolute URL of the link at p (document coordinates), if any.
    std::optional<std::string> linkAt(CGPoint p) const;
    // The top of the element with that id (or the anchor with that name).
    std::optional<double> anchorTop(std::string_view fragment) const;

    // The HTML with elements nested deeper than maxDepth removed (their content stays),
    // so that hostile nesting cannot exhaust the stack of the recursive layout.
    static std::string limitNesting(std::string_view html, size_t maxDepth);
    static constexpr size_t kMaxNesting = 200;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_; // the container and the litehtml document
};
