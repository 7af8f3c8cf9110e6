// Untrusted web pages: HTML and a style sheet (the input split at its first NUL byte)
// through parsing, style, layout at two widths, drawing into a small bitmap, link
// hit-testing and anchors. A tiny picture stands in for every image the page asks for.
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/uikit/WebDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    std::string html = input.substr(0, nul);
    std::string css = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    static const std::vector<unsigned char> picture = [] {
        std::vector<uint8_t> px(4 * 4 * 4, 0x80);
        auto png = codec::encodePNG(px.data(), 4, 4, 16);
        return std::vector<unsigned char>(png.begin(), png.end());
    }();

    WebDocument doc("<link rel=stylesheet href=\"/s.css\">" + html, "http://fuzz.test/dir/page.html");
    // Two rounds: the linked sheet (and what it imports), then what the built page asks for.
    for (int round = 0; round < 3; ++round) {
        for (const auto& url : doc.takeRequests()) {
            if (url == "http://fuzz.test/s.css") {
                std::vector<unsigned char> body(css.begin(), css.end());
                doc.addResource(url, &body);
            } else if (url.size() % 2) {
                doc.addResource(url, &picture);
            } else {
                std::vector<unsigned char> body(css.begin(), css.end());
                doc.addResource(url, &body);   // a style sheet, or an image that does not decode
            }
        }
        doc.layout(round == 1 ? 57 : 320, 480);
    }
    Canvas canvas(64, 64, 1);
    doc.draw(canvas, CGRectMake(0, 0, 64, 64));
    canvas.translate(0, -100);
    doc.draw(canvas, CGRectMake(0, 100, 64, 64));
    doc.linkAt(CGPointMake(10, 10));
    doc.anchorTop(html.substr(0, 8));
    return 0;
}
