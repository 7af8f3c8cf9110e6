// The web view over a loopback server: a 30 KB FAQ-style page (headings, paragraphs,
// lists, two images, one style sheet). Figures: request to webViewDidFinishLoad:, a
// layout at 320 points, and one scroll frame of the window at scale 2.
// PARLUME_WEB_BENCH_PNG=<file> also writes the first screen of the page there.
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWebView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/WebDocument.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using objc::Strong;

namespace {

std::string png(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<uint8_t>(r ^ (i / 4 % 7) * 9); px[i + 1] = g; px[i + 2] = b; px[i + 3] = 255;
    }
    auto bytes = codec::encodePNG(px.data(), w, h, static_cast<size_t>(w) * 4);
    return std::string(bytes.begin(), bytes.end());
}

std::string faqPage() {
    std::string html = "<!DOCTYPE html><html><head><title>FAQ</title><link rel=\"stylesheet\" href=\"faq.css\">"
                       "</head><body><h1>Frequently asked questions</h1><img src=\"logo.png\" class=\"logo\">"
                       "<ul class=\"toc\">";
    for (int i = 0; i < 20; ++i) html += "<li><a href=\"#q" + std::to_string(i) + "\">Question number " + std::to_string(i) + "</a></li>";
    html += "</ul>";
    int i = 0;
    while (html.size() < 30 * 1024) {
        html += "<h2 id=\"q" + std::to_string(i) + "\">How do I change setting " + std::to_string(i) + "?</h2>";
        html += "<p>Open the app, choose the page of the setting and change it. The change is kept at once and the "
                "home screen takes it the next time a notification arrives. <b>Tip:</b> a respring is not needed.</p>";
        html += "<ol><li>Open the page.</li><li>Pick the <em>option</em> you want.</li><li>Close the app.</li></ol>";
        if (i == 10) html += "<img src=\"shot.png\" class=\"shot\">";
        ++i;
    }
    return html + "<p class=\"foot\">Still stuck? <a href=\"mailto:help@example.com\">Write to us</a>.</p></body></html>";
}

const char* kStyleSheet =
    "body { font-family: -apple-system, Helvetica, sans-serif; margin: 12px; color: #222; background: #f7f7f7 }"
    "h1 { font-size: 24px; color: #c0392b; text-transform: uppercase }"
    "h2 { font-size: 18px; border-bottom: 1px solid #ccc; padding-bottom: 4px }"
    "a { color: #2a6fd6; text-decoration: none } .toc li { margin: 2px 0 }"
    ".logo { width: 64px; height: 64px; border-radius: 12px } .shot { width: 100%; border: 2px solid #888 }"
    "p.foot { font-style: italic; text-align: center }";

// Answers every request of the benchmark from memory, until destroyed.
class Server {
public:
    explicit Server(std::map<std::string, std::pair<std::string, std::string>> files) : files_(std::move(files)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        listen(fd_, 64);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) std::thread([this, c] { answer(c); }).detach();
            }
        });
    }
    ~Server() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void answer(int c) {
        std::string req;
        char buf[4096];
        while (req.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0) break;
            req.append(buf, static_cast<size_t>(n));
        }
        std::string path = req.size() > 4 ? req.substr(4, req.find(' ', 4) - 4) : "";
        auto it = files_.find(path);
        std::string body = it != files_.end() ? it->second.second : "";
        std::string type = it != files_.end() ? it->second.first : "text/plain";
        std::string all = std::string(it != files_.end() ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                          "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body;
        size_t off = 0;
        while (off < all.size()) {
            ssize_t n = ::send(c, all.data() + off, all.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        close(c);
    }
    std::map<std::string, std::pair<std::string, std::string>> files_;   // path -> type, body
    int fd_ = -1;                    // the listening socket
    int port_ = 0;                   // its port
    std::atomic<bool> stop_{false};  // ends the accepting thread
    std::thread thread_;             // accepts
};

Server& server() {
    static Server s({{"/faq.html", {"text/html", faqPage()}},
                     {"/faq.css", {"text/css", kStyleSheet}},
                     {"/logo.png", {"image/png", png(128, 128, 200, 60, 40)}},
                     {"/shot.png", {"image/png", png(600, 400, 40, 120, 200)}}});
    return s;
}

bool waitUntilLoaded(UIWebView* web) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (web->isLoading() && std::chrono::steady_clock::now() < until) loop->runUntil(loop->now() + 0.0005);
    return !web->isLoading();
}

Strong<UIWebView> loadedWebView(UIWindow* window) {
    auto web = UIView::create<UIWebView>(CGRectMake(0, 20, 320, 548));
    window->addSubview(web.get());
    web->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(server().url("/faq.html")).get()).get());
    waitUntilLoaded(web.get());
    return web;
}

void BM_RequestToDidFinishLoad(benchmark::State& state) {
    auto window = UIWindow::create();
    auto web = UIView::create<UIWebView>(CGRectMake(0, 20, 320, 548));
    window->addSubview(web.get());
    auto request = NSURLRequest::requestWithURL(NSURL::URLWithString(server().url("/faq.html")).get());
    for (auto _ : state) {
        web->loadRequest(request.get());
        if (!waitUntilLoaded(web.get())) state.SkipWithError("the page did not load");
    }
    state.counters["page_bytes"] = static_cast<double>(faqPage().size());
}
BENCHMARK(BM_RequestToDidFinishLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayoutAt320(benchmark::State& state) {
    auto window = UIWindow::create();
    auto web = loadedWebView(window.get());
    WebDocument* doc = web->document();
    for (auto _ : state) {
        doc->setNeedsLayout();
        doc->layout(320, 548);
    }
    state.counters["height_pt"] = doc->contentSize().height;
}
BENCHMARK(BM_LayoutAt320)->Unit(benchmark::kMillisecond);

// Parsing and styling alone, with the style sheet inline.
void BM_ParseFAQPage(benchmark::State& state) {
    std::string page = faqPage();
    page.replace(page.find("<link"), page.find('>', page.find("<link")) + 1 - page.find("<link"),
                 std::string("<style>") + kStyleSheet + "</style>");
    for (auto _ : state) {
        WebDocument doc(page, server().url("/faq.html"));
        benchmark::DoNotOptimize(doc.takeRequests());
    }
}
BENCHMARK(BM_ParseFAQPage)->Unit(benchmark::kMillisecond);

void BM_ScrollFrameAtScale2(benchmark::State& state) {
    auto window = UIWindow::create();
    auto web = loadedWebView(window.get());
    if (const char* out = std::getenv("PARLUME_WEB_BENCH_PNG")) window->screenshot(out);
    UIScrollView* scroll = web->scrollView().get();
    double maxY = scroll->maximumContentOffset().y, y = 0;
    for (auto _ : state) {
        y = y + 37 > maxY ? 0 : y + 37;
        scroll->setContentOffset(CGPointMake(0, y));
        window->renderFrame();
    }
}
BENCHMARK(BM_ScrollFrameAtScale2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
