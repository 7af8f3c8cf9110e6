// The web view over a loopback server: a 30 KB FAQ-style page (headings, paragraphs,
// lists, two images, one style sheet). Figures: request to webViewDidFinishLoad:, a
// layout at 320 points, and one scroll frame of the window at scale 2.
// PARLUME_WEB_BENCH_PNG=<file> also writes the first screen of the page there.
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/webkit/UIWebView.h"
#include "platform/webkit/WebDocument.h"
#include "tests/support/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

using objc::Strong;
using testsupport::LoopbackServer;

namespace {

std::string png(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = static_cast<uint8_t>(r ^ (i / 4 % 7) * 9);
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    auto bytes = graphics::encodePNG(px.data(), w, h, static_cast<size_t>(w) * 4);
    return std::string(bytes.begin(), bytes.end());
}

std::string faqPage() {
    std::string html = "<!DOCTYPE html><html><head><title>FAQ</title><link rel=\"stylesheet\" href=\"faq.css\">"
                       "</head><body><h1>Frequently asked questions</h1><img src=\"logo.png\" class=\"logo\">"
                       "<ul class=\"toc\">";
    for (int i = 0; i < 20; ++i)
        html += "<li><a href=\"#q" + std::to_string(i) + "\">Question number " + std::to_string(i) + "</a></li>";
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

// Served as faq.css for the loading runs and pasted into the page for the parsing run, so both
// style the same rules.
const char* kStyleSheet =
    "body { font-family: -apple-system, Helvetica, sans-serif; margin: 12px; color: #222; background: #f7f7f7 }"
    "h1 { font-size: 24px; color: #c0392b; text-transform: uppercase }"
    "h2 { font-size: 18px; border-bottom: 1px solid #ccc; padding-bottom: 4px }"
    "a { color: #2a6fd6; text-decoration: none } .toc li { margin: 2px 0 }"
    ".logo { width: 64px; height: 64px; border-radius: 12px } .shot { width: 100%; border: 2px solid #888 }"
    "p.foot { font-style: italic; text-align: center }";

// Answers every request of the benchmark from memory, for as long as a run may last.
LoopbackServer& server() {
    // Built on the first call and then shared, so the page is assembled and the images encoded
    // once, and all runs use one server address.
    static LoopbackServer s({{"/faq.html", {"text/html", faqPage()}},
                             {"/faq.css", {"text/css", kStyleSheet}},
                             {"/logo.png", {"image/png", png(128, 128, 200, 60, 40)}},
                             {"/shot.png", {"image/png", png(600, 400, 40, 120, 200)}}},
                            {}, std::chrono::hours(1));
    return s;
}

bool waitUntilLoaded(UIWebView* web) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (web->isLoading() && std::chrono::steady_clock::now() < until) loop->runUntil(loop->now() + 0.0005);
    // True means that loading ended within the ten seconds; it does not tell how it ended.
    return !web->isLoading();
}

// Runs before the timed loops of the layout and scroll benchmarks, so their figures leave out the
// loading.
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
        // The view and request are reused, so creating them is not timed, while the wait below is
        // part of the figure.
        web->loadRequest(request.get());
        if (!waitUntilLoaded(web.get())) state.SkipWithError("the page did not load");
    }
    // Counts the HTML alone, without the style sheet and the two images that a load also involves.
    state.counters["page_bytes"] = static_cast<double>(faqPage().size());
}
// Much of a load can be spent waiting, which CPU time would miss, so wall-clock time is used.
BENCHMARK(BM_RequestToDidFinishLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayoutAt320(benchmark::State& state) {
    auto window = UIWindow::create();
    auto web = loadedWebView(window.get());
    WebDocument* doc = web->document();
    for (auto _ : state) {
        // The size never changes between rounds, so the layout has to be marked stale for each
        // round to measure a full one.
        doc->setNeedsLayout();
        doc->layout(320, 548);
    }
    state.counters["height_pt"] = doc->contentSize().height;
}
BENCHMARK(BM_LayoutAt320)->Unit(benchmark::kMillisecond);

// Parsing and styling alone, with the style sheet inline.
void BM_ParseFAQPage(benchmark::State& state) {
    std::string page = faqPage();
    // Cuts from "<link" through its closing '>', hence the + 1: 38 characters here. The style
    // sheet then needs no request.
    page.replace(page.find("<link"), page.find('>', page.find("<link")) + 1 - page.find("<link"),
                 std::string("<style>") + kStyleSheet + "</style>");
    for (auto _ : state) {
        WebDocument doc(page, server().url("/faq.html"));
        // Takes the requests the document asks for without sending them, so no network time enters
        // the figure.
        benchmark::DoNotOptimize(doc.takeRequests());
    }
}
BENCHMARK(BM_ParseFAQPage)->Unit(benchmark::kMillisecond);

// Pages made to cost: what each does to a load (to webViewDidFinishLoad: or the failure),
// the process's peak memory meanwhile, and the longest pass of the main run loop, which
// draws a frame each pass as the app does. Goals: 2 s and 300 MB a page, 50 ms a pass.
struct CostlyPage {
    const char* name;
    std::string html;
};
std::vector<CostlyPage> costlyPages() {
    auto repeat = [](const std::string& s, size_t n) {
        std::string out;
        out.reserve(s.size() * n);
        for (size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    std::string words;
    for (size_t i = 0; words.size() < 2000000 - 16; ++i) words += "word" + std::to_string(i % 1000) + " ";
    auto pageOfLinks = [&] {
        // A page at the element budget that draws much: list items with links, every one in view at some point.
        std::string out = "<ul>";
        for (size_t i = 0; i < WebDocument::kMaxElements / 2 - 10; ++i) out += "<li><a href=#x>item</a>";
        return out + "</ul>";
    };
    return {
        {"links_at_budget", pageOfLinks()},
        {"tables_nested_24", repeat("<table><tr><td>", 24) + "x" + repeat("</td></tr></table>", 24)},
        {"table_50000_rows", "<table>" + repeat("<tr><td>row</td><td>cell</td></tr>", 50000) + "</table>"},
        {"row_of_150000_cells", "<table><tr>" + repeat("<td>x", 150000) + "</tr></table>"},
        {"words_2MB", words},
        // The most a page may hold, inside as many tables as stay tables.
        {"elements_at_budget_in_tables", repeat("<table><tr><td>", WebDocument::kMaxTableNesting) + "<table>" +
                                             repeat("<tr><td>cell</td><td>cell</td></tr>", (WebDocument::kMaxElements - 20) / 3) +
                                             "</table>" + repeat("</td></tr></table>", WebDocument::kMaxTableNesting)},
        {"words_at_budget", repeat("answer ", WebDocument::kMaxWords - 10)},
    };
}

long peakRSSkB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

void resetPeakRSS() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

void BM_CostlyPage(benchmark::State& state) {
    CostlyPage page = costlyPages()[static_cast<size_t>(state.range(0))];
    state.SetLabel(page.name);
    auto window = UIWindow::create();
    auto web = UIView::create<UIWebView>(CGRectMake(0, 20, 320, 548));
    window->addSubview(web.get());
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    double longestPass = 0, seconds = 0;
    long rssBefore = 0, peak = 0;
    bool failed = false;
    auto html = NSString::string(page.html);
    // Text drawn once before, as the app has by then: the threads' fonts are loaded.
    web->loadHTMLStringBaseURL(NSString::string("<p>Questions <b>and</b> <i>answers</i></p>").get(), nullptr);
    while (web->isLoading()) loop->runUntil(loop->now() + 0.001);
    window->renderFrame();
    for (auto _ : state) {
        WebDocument* before = web->document();
        resetPeakRSS();
        rssBefore = peakRSSkB();
        auto start = std::chrono::steady_clock::now();
        web->loadHTMLStringBaseURL(html.get(), nullptr);
        auto until = start + std::chrono::seconds(60);
        while (web->isLoading() && std::chrono::steady_clock::now() < until) {
            auto passStart = std::chrono::steady_clock::now();
            loop->runUntil(loop->now() + 0.001);
            window->renderFrame();
            longestPass =
                std::max(longestPass, std::chrono::duration<double>(std::chrono::steady_clock::now() - passStart).count());
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = peakRSSkB();
        // A page over the budget fails and leaves the page before it shown.
        failed = web->document() == before || web->isLoading();
        // Back to an empty page, laid out, so that the next round starts from the same place.
        web->loadHTMLStringBaseURL(NSString::string("").get(), nullptr);
        while (web->isLoading()) loop->runUntil(loop->now() + 0.001);
    }
    state.counters["page_bytes"] = static_cast<double>(page.html.size());
    state.counters["load_s"] = seconds;
    state.counters["load_goal_s"] = 2;
    state.counters["peak_rss_MB"] = static_cast<double>(peak) / 1024;
    state.counters["rss_before_MB"] = static_cast<double>(rssBefore) / 1024;
    state.counters["rss_goal_MB"] = 300;
    state.counters["longest_main_pass_ms"] = longestPass * 1000;
    state.counters["main_pass_goal_ms"] = 50;
    state.counters["shown"] = failed ? 0 : 1;
}
BENCHMARK(BM_CostlyPage)->DenseRange(0, 6)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollFrameAtScale2(benchmark::State& state) {
    auto window = UIWindow::create();
    auto web = loadedWebView(window.get());
    // Written before the loop, so the picture shows the top of the page and its cost stays out of
    // the timing.
    if (const char* out = std::getenv("PARLUME_WEB_BENCH_PNG")) window->screenshot(out);
    UIScrollView* scroll = web->scrollView().get();
    double maxY = scroll->maximumContentOffset().y, y = 0;
    for (auto _ : state) {
        // Goes back to the top rather than past the end. With maxY = 100 the offsets run 37, 74,
        // 0, 37; a page with less than 37 points to scroll stays at 0.
        y = y + 37 > maxY ? 0 : y + 37;
        scroll->setContentOffset(CGPointMake(0, y));
        window->renderFrame();
    }
}
BENCHMARK(BM_ScrollFrameAtScale2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
