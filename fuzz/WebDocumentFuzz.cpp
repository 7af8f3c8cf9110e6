// Untrusted web pages: HTML and a style sheet (the input split at its first NUL byte)
// through parsing, style, layout at two widths, drawing into a small bitmap, link
// hit-testing and anchors. A tiny picture stands in for every image the page asks for.
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/webkit/WebDocument.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    std::string html = input.substr(0, nul);
    std::string css = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    static const std::vector<unsigned char> picture = [] {
        std::vector<uint8_t> px(4 * 4 * 4, 0x80);
        auto png = graphics::encodePNG(px.data(), 4, 4, 16);
        return std::vector<unsigned char>(png.begin(), png.end());
    }();

    const std::string page = "<link rel=stylesheet href=\"/s.css\">" + html;
    WebDocument doc(page, "http://fuzz.test/dir/page.html");
    // What arrived, for the page built again from it as the web view's layout worker does.
    std::vector<WebDocument::Body> arrived;
    // Two rounds: the linked sheet (and what it imports), then what the built page asks for.
    for (int round = 0; round < 3; ++round) {
        for (const auto& url : doc.takeRequests()) {
            std::vector<unsigned char> body =
                url.size() % 2 && url != "http://fuzz.test/s.css" ? picture : std::vector<unsigned char>(css.begin(), css.end());
            // A style sheet, a picture, or an image that does not decode.
            doc.addResource(url, &body);
            arrived.push_back({url, std::make_shared<const std::vector<unsigned char>>(std::move(body))});
        }
        doc.layout(round == 1 ? 57 : 320, 480);
    }
    auto decoded = std::make_shared<WebDocument::DecodedImages>();
    for (int round = 0; round < 2; ++round) {
        WebDocument again(page, "http://fuzz.test/dir/page.html", arrived, decoded);
        again.layout(round ? 57 : 320, 480);
        Canvas small(16, 16, 1);
        again.draw(small, CGRectMake(0, 0, 16, 16));
    }
    Canvas canvas(64, 64, 1);
    doc.draw(canvas, CGRectMake(0, 0, 64, 64));
    canvas.translate(0, -100);
    doc.draw(canvas, CGRectMake(0, 100, 64, 64));
    doc.linkAt(CGPointMake(10, 10));
    doc.anchorTop(html.substr(0, 8));
    return 0;
}
