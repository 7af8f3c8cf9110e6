#pragma once
// What litehtml asks of the system while it builds, lays out and draws a page: fonts and
// text measured through WebFont, backgrounds, borders, list markers and pictures drawn with
// Cairo, the page's clips, and the style sheets and images the page names, which it
// records as requests and keeps as they arrive. It also holds what a build and a layout
// of the document need to know: the page's URLs, the viewport, and whether something that
// arrived calls for a rebuild or another layout.
#include "platform/graphics/UIImage.h"
#include "platform/objc/Object.h"
#include "platform/webkit/WebDocument.h"
#include "platform/webkit/WebFont.h"

#include <litehtml.h>

#include <cairo.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class WebDocumentContainer final : public litehtml::document_container {
public:
    static constexpr size_t kMaxResources = 256;                // style sheets and images a page may ask for
    static constexpr size_t kMaxImportsPerBuild = 64;           // style sheets one build applies
    static constexpr size_t kMaxImagePixels = 16 * 1024 * 1024; // a page's picture, decoded
    static constexpr size_t kMaxPagePixels = 48 * 1024 * 1024;  // all pictures of a page, decoded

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

    std::string url;                                                             // the page's address
    std::string base;                                                            // what relative URLs resolve against
    std::string title;                                                           // <title>
    std::map<std::string, Resource> resources;                                   // by absolute URL
    std::vector<std::string> requests;                                           // asked for, not yet taken
    std::vector<std::unique_ptr<WebFont>> fonts;                                 // every font handed out
    size_t decodedPixels = 0;                                                    // of the page's pictures
    std::set<std::string> importedThisBuild;                                     // style sheets applied by the current build
    std::vector<std::pair<litehtml::position, litehtml::border_radiuses>> clips; // set_clip stack
    bool rebuild = false;                                                        // a style sheet arrived
    bool waitingForSheets = false;                                               // not built until the linked sheets are in
    bool relayout = false;                                                       // an image arrived
    double viewportWidth = 320, viewportHeight = 480;                            // CSS px
    std::shared_ptr<WebDocument::DecodedImages> decoded;                         // pictures shared with other documents, or null

    WebDocumentContainer() = default;
    WebDocumentContainer(const WebDocumentContainer&) = delete;
    WebDocumentContainer& operator=(const WebDocumentContainer&) = delete;

    // Keeps bodies that arrived before the page was made, each counting as asked for.
    void keepArrived(const std::vector<WebDocument::Body>& arrived);
    // The body of a requested URL (null: its load failed); a style sheet calls for a rebuild,
    // a picture for another layout.
    void arrive(const std::string& address, const std::vector<unsigned char>* body);
    // Starts a build of the page: its base is its own URL again and no style sheet is applied yet.
    void beginBuild();

    // src resolved against baseurl (itself resolved against the page's base), without its fragment.
    std::string absolute(const char* src, const char* baseurl) const;
    // Asks for the resource at abs once; a body that came before takes its kind now.
    void want(const std::string& abs, bool styleSheet);

    // document_container
    litehtml::uint_ptr create_font(const char* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr h) override;
    int text_width(const char* text, litehtml::uint_ptr h) override;
    void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr h, litehtml::web_color color,
                   const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const char* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& m) override;
    void load_image(const char* src, const char* baseurl, bool) override;
    void get_image_size(const char* src, const char* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos, bool) override;
    void set_caption(const char* caption) override;
    void set_base_url(const char* baseURL) override;
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override;
    void on_anchor_click(const char*, const litehtml::element::ptr&) override;
    void set_cursor(const char*) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& href, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const char*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

private:
    // Takes a body that arrived for the resource at address.
    void take(const std::string& address, Resource& r, const std::vector<unsigned char>& body);
    void countPixels(Resource& r);
    void classify(const std::string& address, Resource& r, bool styleSheet);
    // Clips of overflowing boxes that enclose what is drawn now.
    void applyClips(cairo_t* cr);
    void drawImage(cairo_t* cr, UIImage* image, double x, double y, double w, double h);
    static WebFont* font(litehtml::uint_ptr h) { return reinterpret_cast<WebFont*>(h); }
};
