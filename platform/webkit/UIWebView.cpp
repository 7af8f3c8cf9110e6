#include "UIWebView.h"

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/URLLoader.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/webkit/WebDocument.h"
#include "platform/webkit/WebLayoutWorker.h"

#include <algorithm>
#include <cairo.h>
#include <glib.h>
#include <cctype>
#include <cmath>

using objc::Strong;
using objc::operator""_sel;

// The page's own view inside the scroll view: as tall as the page, it draws the part
// the scroll view shows and turns a touch that did not scroll into a tap on the page.
class _UIWebDocumentView : public UIView {
    OBJC_CLASS_DECLARE(_UIWebDocumentView)
public:
    UIWebView* owner = nullptr; // the web view, which owns this view
    void draw(Canvas& canvas) override {
        if (!owner) return;
        double x0, y0, x1, y1;
        cairo_clip_extents(canvas.cairo(), &x0, &y0, &x1, &y1);
        owner->drawDocument(canvas, CGRect{{x0, y0}, {x1 - x0, y1 - y0}});
    }
    void touchesBegan(UITouch& touch) override {
        tapping_ = true;
        UIView::touchesBegan(touch);
    }
    void touchesMoved(UITouch& touch) override {
        UIView::touchesMoved(touch);
        // The scroll view beneath took the touch over: a drag, not a tap.
        auto* scroll = objc::cast<UIScrollView>(superviewPtr());
        if (scroll && scroll->isDragging()) tapping_ = false;
    }
    void touchesCancelled(UITouch& touch) override {
        tapping_ = false;
        UIView::touchesCancelled(touch);
    }
    void touchesEnded(UITouch& touch) override {
        bool tap = tapping_;
        tapping_ = false;
        Strong<UIWebView> keep(owner);
        CGPoint p = touch.locationInView(this);
        UIView::touchesEnded(touch);
        if (tap && owner && pointInside(p, nullptr)) owner->tapAtDocumentPoint(p);
    }

private:
    bool tapping_ = false; // a touch began here and has not turned into a scroll
};

void _UIWebDocumentView::registerMethods(objc::ClassBuilder<_UIWebDocumentView>&) {}
OBJC_CLASS_DEFINE(_UIWebDocumentView, UIView)

namespace {
Strong<objc::Object> scrollViewOf(objc::Object* self, objc::SEL) { return static_cast<UIWebView*>(self)->scrollView(); }
void loadRequestMessage(objc::Object* self, objc::SEL, objc::Object* request) {
    static_cast<UIWebView*>(self)->loadRequest(objc::cast<NSURLRequest>(request));
}
void loadHTMLMessage(objc::Object* self, objc::SEL, objc::Object* html, objc::Object* base) {
    static_cast<UIWebView*>(self)->loadHTMLStringBaseURL(objc::cast<NSString>(html), objc::cast<NSURL>(base));
}
Strong<objc::Object> requestOf(objc::Object* self, objc::SEL) { return static_cast<UIWebView*>(self)->request(); }

bool isFileURL(const std::string& url) {
    return url.size() >= 5 && std::equal(url.begin(), url.begin() + 5, "file:", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

bool isHTML(const std::string& type) { return type.empty() || type == "text/html" || type == "application/xhtml+xml"; }

std::string escapeHTML(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 32);
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// The page for a body: HTML as it is, plain text in a <pre>, a picture on its own.
// The body as UTF-8: pages declared in Latin-1 (or its Windows form) are converted.
std::string utf8Body(const urlloader::Response& r) {
    std::string body(r.body.begin(), r.body.end());
    const std::string& cs = r.charset;
    if (cs != "iso-8859-1" && cs != "latin1" && cs != "windows-1252" && cs != "us-ascii") return body;
    gchar* out = g_convert(body.data(), static_cast<gssize>(body.size()), "UTF-8",
                           cs == "windows-1252" ? "WINDOWS-1252" : "ISO-8859-1", nullptr, nullptr, nullptr);
    if (!out) return body;
    std::string converted(out);
    g_free(out);
    return converted;
}

std::string pageFor(const urlloader::Response& r) {
    std::string body = utf8Body(r);
    if (isHTML(r.contentType)) return body;
    if (r.contentType.rfind("image/", 0) == 0)
        return "<html><body style=\"margin:0\"><img src=\"" + escapeHTML(r.url) + "\"></body></html>";
    return "<html><body><pre>" + escapeHTML(body) + "</pre></body></html>";
}
} // namespace

void UIWebView::registerMethods(objc::ClassBuilder<UIWebView>& b) {
    b.method<&UIWebView::initWithFrame>("initWithFrame:");
    b.function("loadRequest:", &loadRequestMessage);
    b.function("loadHTMLString:baseURL:", &loadHTMLMessage);
    b.method<&UIWebView::delegate>("delegate");
    b.method<&UIWebView::setDelegate>("setDelegate:");
    b.function("scrollView", &scrollViewOf);
    b.function("request", &requestOf);
    b.method<&UIWebView::isLoading>("isLoading");
    b.method<&UIWebView::stopLoading>("stopLoading");
    b.method<&UIWebView::reload>("reload");
    b.method<&UIWebView::goBack>("goBack");
    b.method<&UIWebView::goForward>("goForward");
    b.method<&UIWebView::canGoBack>("canGoBack");
    b.method<&UIWebView::canGoForward>("canGoForward");
    b.method<&UIWebView::layoutSubviews>("layoutSubviews");
    b.method<&UIWebView::setOpaque>("setOpaque:");
    b.method<&UIWebView::isOpaque>("isOpaque");
}
OBJC_CLASS_DEFINE(UIWebView, UIView)

UIWebView::UIWebView() = default;

UIWebView::~UIWebView() {
    cancelLoads();
    if (pageView_) pageView_->owner = nullptr;
    WebLayoutWorker::dispose(std::move(document_));
}

Strong<objc::Object> UIWebView::initWithFrame(CGRect frame) {
    auto r = objc::sendSuper<Strong<objc::Object>>(this, classObject(), "initWithFrame:"_sel, frame);
    if (r.get() != this) return r;
    CGRect b{{0, 0}, frame.size};
    scrollView_ = UIView::create<UIScrollView>(b);
    scrollView_->setAlwaysBounceVertical(true);
    pageView_ = UIView::create<_UIWebDocumentView>(b);
    pageView_->owner = this;
    scrollView_->addSubview(pageView_.get());
    addSubview(scrollView_.get());
    return r;
}

Strong<objc::Object> UIWebView::delegate() { return delegate_.lock(); }
void UIWebView::setDelegate(objc::Object* delegate) { delegate_ = objc::Weak<objc::Object>(delegate); }
Strong<UIScrollView> UIWebView::scrollView() { return scrollView_; }
bool UIWebView::isLoading() { return loading_; }
Strong<NSURLRequest> UIWebView::request() { return request_; }
void UIWebView::setOpaque(bool opaque) {
    if (opaque == opaque_) return;
    opaque_ = opaque;
    if (pageView_) pageView_->setNeedsDisplay();
}
bool UIWebView::isOpaque() { return opaque_; }

void UIWebView::loadRequest(NSURLRequest* request) {
    if (!request) return;
    Strong<NSURL> url = request->URL();
    navigate(url ? url->absoluteString() : std::string(), UIWebViewNavigationType::Other, HistoryMove::New,
             request->timeoutInterval());
}

void UIWebView::loadHTMLStringBaseURL(NSString* html, NSURL* baseURL) {
    cancelLoads();
    std::string base = baseURL ? baseURL->absoluteString() : std::string("about:blank");
    request_ = NSURLRequest::requestWithURL(baseURL);
    timeout_ = NSURLRequest::defaultTimeoutInterval();
    loading_ = true;
    tellDelegate("webViewDidStartLoad:");
    pageMove_ = HistoryMove::Reload; // a string is no entry of the history
    pageShownURL_.clear();
    startPage(html ? html->str() : std::string(), base);
}

bool UIWebView::delegateAllows(NSURLRequest* request, UIWebViewNavigationType type) {
    static const objc::SEL sel = "webView:shouldStartLoadWithRequest:navigationType:"_sel;
    Strong<objc::Object> d = delegate_.lock();
    if (!d || !objc::respondsToSelector(d.get(), sel)) return true;
    Strong<UIWebView> keep(this);
    return objc::send<bool>(d, sel, static_cast<UIWebView*>(this), request, static_cast<long>(type));
}

void UIWebView::navigate(const std::string& url, UIWebViewNavigationType type, HistoryMove move, double timeout) {
    Strong<NSURLRequest> request = NSURLRequest::requestWithURL(NSURL::URLWithString(url).get(), timeout);
    if (!delegateAllows(request.get(), type)) return;
    // A link to another place of the page shown scrolls there.
    std::string fragment = urlloader::fragmentOf(url);
    if (move == HistoryMove::New && document_ && !url.empty() && url.find('#') != std::string::npos &&
        urlloader::withoutFragment(url) == urlloader::withoutFragment(document_->url())) {
        scrollToFragment(fragment);
        return;
    }
    cancelLoads();
    request_ = request;
    timeout_ = request->timeoutInterval();
    loading_ = true;
    tellDelegate("webViewDidStartLoad:");
    urlloader::Limits limits = urlloader::defaultLimits();
    limits.timeoutSeconds = timeout_;
    objc::Weak<UIWebView> weak(this);
    pageTask_ = urlloader::load(url, limits, [weak, move](urlloader::Response r) {
        if (Strong<UIWebView> self = weak.lock()) self->pageArrived(r, move);
    });
}

void UIWebView::pageArrived(urlloader::Response& r, HistoryMove move) {
    pageTask_.reset();
    if (r.errorCode != 0) {
        loading_ = false;
        tellDelegateFailure(r.errorCode);
        return;
    }
    std::string shown = r.url;
    if (request_ && request_->URL()) {
        // Keep the fragment that was asked for (redirects keep it too).
        std::string asked = request_->URL()->absoluteString();
        if (asked.find('#') != std::string::npos && shown.find('#') == std::string::npos)
            shown += "#" + urlloader::fragmentOf(asked);
    }
    pageMove_ = move;
    pageShownURL_ = shown;
    std::string url = urlloader::withoutFragment(shown);
    std::string page = pageFor(r);
    if (r.contentType.rfind("image/", 0) == 0) {
        // The picture is the page's one image, already here.
        std::string image = urlloader::withoutFragment(r.url);
        startPage(std::move(page), url);
        bodies_[image] = std::make_shared<const std::vector<unsigned char>>(std::move(r.body));
        asked_.insert(image);
    } else {
        startPage(std::move(page), url);
    }
    pendingFragment_ = urlloader::fragmentOf(shown);
}

void UIWebView::startPage(std::string html, std::string url) {
    ++generation_;
    pageHTML_ = std::make_shared<const std::string>(std::move(html));
    pageURL_ = std::move(url);
    bodies_.clear();
    asked_.clear();
    decoded_ = std::make_shared<WebDocument::DecodedImages>();
    pageShown_ = false;
    // Laid out after the current turn, so that what the caller adds to the page first
    // (a picture that is the page) is part of the first layout.
    objc::Weak<UIWebView> weak(this);
    uint64_t generation = generation_;
    layoutDue_ = true;
    NSRunLoop::mainRunLoop()->post([weak, generation] {
        Strong<UIWebView> self = weak.lock();
        if (!self || self->generation_ != generation || self->layoutRunning_) return;
        self->layoutDue_ = false;
        self->scheduleLayout();
    });
}

void UIWebView::scheduleLayout() {
    if (!pageHTML_) return;
    if (layoutRunning_) {
        layoutDue_ = true; // once the running one is in
        return;
    }
    layoutDue_ = false;
    layoutRunning_ = true;
    CGSize size = bounds().size;
    laidOutWidth_ = size.width;
    std::vector<WebDocument::Body> arrived;
    arrived.reserve(bodies_.size());
    for (const auto& [url, body] : bodies_) arrived.push_back({url, body});
    objc::Weak<UIWebView> weak(this);
    NSRunLoop* main = NSRunLoop::mainRunLoop();
    WebLayoutWorker::run([weak, main, generation = generation_, html = pageHTML_, url = pageURL_, arrived = std::move(arrived),
                          decoded = decoded_, size] {
        auto doc = std::make_shared<WebDocument>(*html, url, arrived, decoded);
        doc->layout(size.width, size.height);
        std::vector<std::string> requests = doc->takeRequests();
        main->post([weak, generation, doc = std::move(doc), requests = std::move(requests)]() mutable {
            if (Strong<UIWebView> self = weak.lock()) self->layoutFinished(generation, std::move(doc), std::move(requests));
            else WebLayoutWorker::dispose(std::move(doc));
        });
    });
}

void UIWebView::layoutFinished(uint64_t generation, std::shared_ptr<WebDocument> doc, std::vector<std::string> requests) {
    layoutRunning_ = false;
    if (generation != generation_) {
        // A page no longer wanted; the one wanted now may be waiting for the worker.
        WebLayoutWorker::dispose(std::move(doc));
        if (layoutDue_) scheduleLayout();
        return;
    }
    if (doc->exceedsBudget()) {
        WebLayoutWorker::dispose(std::move(doc));
        bool wasLoading = loading_;
        cancelLoads();
        pageHTML_ = nullptr;
        if (wasLoading) tellDelegateFailure(NSURLErrorDataLengthExceedsMaximum);
        return;
    }
    if (!pageShown_) {
        switch (pageMove_) {
        case HistoryMove::New:
            history_.resize(static_cast<size_t>(historyIndex_ + 1));
            history_.push_back(pageShownURL_);
            historyIndex_ = static_cast<long>(history_.size()) - 1;
            break;
        case HistoryMove::Back:
            historyIndex_ = std::max(0L, historyIndex_ - 1);
            break;
        case HistoryMove::Forward:
            historyIndex_ = std::min(static_cast<long>(history_.size()) - 1, historyIndex_ + 1);
            break;
        case HistoryMove::Reload:
            break;
        }
    }
    showDocument(std::move(doc));
    for (auto& url : requests)
        if (asked_.insert(url).second) queued_.push_back(std::move(url));
    startResourceLoads();
    if (layoutDue_ || laidOutWidth_ != bounds().size.width) scheduleLayout();
    finishIfDone();
}

void UIWebView::showDocument(std::shared_ptr<WebDocument> doc) {
    bool first = !pageShown_;
    pageShown_ = true;
    CGPoint offset = scrollView_ ? scrollView_->contentOffset() : CGPoint{0, 0};
    WebLayoutWorker::dispose(std::exchange(document_, std::move(doc)));
    if (!scrollView_) return;
    CGSize content = document_->contentSize();
    content.width = bounds().size.width; // the page scrolls vertically only
    scrollView_->setContentSize(content);
    pageView_->setFrame(CGRect{{0, 0}, content});
    pageView_->setNeedsDisplay();
    if (!pendingFragment_.empty() && scrollToFragment(pendingFragment_)) pendingFragment_.clear();
    else if (first) scrollView_->setContentOffset(scrollView_->minimumContentOffset());
    else {
        // A layout of the same page keeps the place the reader was at, as far as it goes.
        CGPoint lo = scrollView_->minimumContentOffset(), hi = scrollView_->maximumContentOffset();
        scrollView_->setContentOffset(CGPoint{lo.x, std::clamp(offset.y, lo.y, std::max(lo.y, hi.y))});
    }
}

void UIWebView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!scrollView_) return;
    CGRect b = bounds();
    scrollView_->setFrame(CGRect{{0, 0}, b.size});
    if (b.size.width != laidOutWidth_ && pageHTML_) scheduleLayout();
}

void UIWebView::drawDocument(Canvas& canvas, CGRect clip) {
    // An opaque web view shows a white page where the page sets no background.
    if (opaque_) canvas.fillRect(clip, UIColor::whiteColor().get());
    if (document_) document_->draw(canvas, clip);
}

void UIWebView::startResourceLoads() {
    if (!pageHTML_) return;
    urlloader::Limits limits = urlloader::defaultLimits();
    limits.timeoutSeconds = timeout_ > 0 ? timeout_ : limits.timeoutSeconds;
    objc::Weak<UIWebView> weak(this);
    bool refused = false;
    while (resourceTasks_.size() < kParallelLoads && !queued_.empty()) {
        std::string url = queued_.front();
        queued_.erase(queued_.begin());
        // A page from the network reads no files of the device.
        if (isFileURL(url) && !isFileURL(pageURL_)) {
            bodies_[url] = nullptr;
            refused = true;
            continue;
        }
        resourceTasks_[url] = urlloader::load(url, limits, [weak, url](urlloader::Response r) {
            if (Strong<UIWebView> self = weak.lock()) self->resourceArrived(url, r);
        });
    }
    if (refused) scheduleLayout();
}

void UIWebView::resourceArrived(const std::string& url, urlloader::Response& r) {
    resourceTasks_.erase(url);
    if (!pageHTML_) return;
    bool ok = r.errorCode == 0 && r.status < 400;
    bodies_[url] = ok ? std::make_shared<const std::vector<unsigned char>>(std::move(r.body)) : nullptr;
    // Resources that arrive while a layout runs share the next one.
    scheduleLayout();
    startResourceLoads();
    finishIfDone();
}

bool UIWebView::scrollToFragment(const std::string& fragment) {
    if (!document_ || !scrollView_ || fragment.empty()) return false;
    auto top = document_->anchorTop(fragment);
    if (!top) return false;
    CGPoint lo = scrollView_->minimumContentOffset(), hi = scrollView_->maximumContentOffset();
    scrollView_->setContentOffset(CGPoint{lo.x, std::clamp(*top, lo.y, std::max(lo.y, hi.y))});
    return true;
}

void UIWebView::finishIfDone() {
    if (!loading_ || pageTask_ || !resourceTasks_.empty() || !queued_.empty() || layoutRunning_ || layoutDue_) return;
    loading_ = false;
    tellDelegate("webViewDidFinishLoad:");
}

void UIWebView::cancelLoads() {
    if (pageTask_) pageTask_->cancel();
    pageTask_.reset();
    for (auto& [_, task] : resourceTasks_) task->cancel();
    resourceTasks_.clear();
    queued_.clear();
    loading_ = false;
    pendingFragment_.clear();
    // Layouts of what was loading are dropped when they come in; the page shown stays.
    ++generation_;
    layoutDue_ = false;
}

void UIWebView::stopLoading() { cancelLoads(); }

void UIWebView::reload() {
    if (historyIndex_ < 0) return;
    navigate(history_[static_cast<size_t>(historyIndex_)], UIWebViewNavigationType::Reload, HistoryMove::Reload,
             timeout_ > 0 ? timeout_ : NSURLRequest::defaultTimeoutInterval());
}

void UIWebView::goBack() {
    if (!canGoBack()) return;
    navigate(history_[static_cast<size_t>(historyIndex_ - 1)], UIWebViewNavigationType::BackForward, HistoryMove::Back,
             timeout_ > 0 ? timeout_ : NSURLRequest::defaultTimeoutInterval());
}

void UIWebView::goForward() {
    if (!canGoForward()) return;
    navigate(history_[static_cast<size_t>(historyIndex_ + 1)], UIWebViewNavigationType::BackForward, HistoryMove::Forward,
             timeout_ > 0 ? timeout_ : NSURLRequest::defaultTimeoutInterval());
}

bool UIWebView::canGoBack() { return historyIndex_ > 0; }
bool UIWebView::canGoForward() { return historyIndex_ + 1 < static_cast<long>(history_.size()); }

void UIWebView::tapAtDocumentPoint(CGPoint p) {
    if (!document_) return;
    auto link = document_->linkAt(p);
    if (!link) return;
    // A page from the network opens no files of the device.
    if (isFileURL(*link) && !isFileURL(document_->url())) {
        tellDelegateFailure(NSURLErrorNoPermissionsToReadFile);
        return;
    }
    navigate(*link, UIWebViewNavigationType::LinkClicked, HistoryMove::New,
             timeout_ > 0 ? timeout_ : NSURLRequest::defaultTimeoutInterval());
}

void UIWebView::tellDelegate(const char* selector) {
    objc::SEL sel = objc::sel(selector);
    Strong<objc::Object> d = delegate_.lock();
    if (!d || !objc::respondsToSelector(d.get(), sel)) return;
    Strong<UIWebView> keep(this);
    objc::send<void>(d, sel, static_cast<UIWebView*>(this));
}

void UIWebView::tellDelegateFailure(long code) {
    static const objc::SEL sel = "webView:didFailLoadWithError:"_sel;
    Strong<objc::Object> d = delegate_.lock();
    if (!d || !objc::respondsToSelector(d.get(), sel)) return;
    Strong<UIWebView> keep(this);
    Strong<NSError> error = NSError::URLError(code);
    objc::send<void>(d, sel, static_cast<UIWebView*>(this), error.get());
}
