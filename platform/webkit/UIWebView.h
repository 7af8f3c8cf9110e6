#pragma once
// A view that shows web pages: loads them on worker threads (http, https and file URLs;
// a file URL's path is a device path), lays them out at its own width (1 CSS pixel = 1
// point), draws them at the screen's scale and scrolls them vertically in its scroll
// view. Style sheets and images of a page load in parallel and the page is laid out
// again as they arrive. Pages are parsed, styled and laid out on the layout worker
// (WebLayoutWorker), never on the main thread, which keeps drawing the page shown until
// the new layout is in; a page over the layout budget fails as too large. A tap on a link follows it inside the view; a fragment link
// scrolls to its anchor. Scripts never run.
//
// The delegate (not retained) is sent, on the main thread and only when it responds:
// "webView:shouldStartLoadWithRequest:navigationType:" before every load (NO stops it),
// "webViewDidStartLoad:", "webViewDidFinishLoad:" once the page and its resources are in,
// and "webView:didFailLoadWithError:" (an NSError of NSURLErrorDomain) when the page
// cannot be loaded: no connection, a timeout, a TLS failure, too large, too many
// redirects or an unsupported URL. A page with an error status (404, 500) is shown as
// the server sent it and is no failure.
#include "platform/uikit/UIView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class NSError;
class NSString;
class UIImage;
class NSURL;
class NSURLRequest;
class UIScrollView;
class WebDocument;
namespace urlloader {
class Task;
struct Response;
}

enum class UIWebViewNavigationType : long {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

class _UIWebDocumentView;

class UIWebView : public UIView {
    OBJC_CLASS_DECLARE(UIWebView)
public:
    UIWebView();
    ~UIWebView() override;
    using UIView::create;

    // "initWithFrame:": an empty page in a scroll view that fills the view.
    objc::Strong<objc::Object> initWithFrame(CGRect frame);

    // "loadRequest:": starts loading the request's URL (after the delegate agrees).
    void loadRequest(NSURLRequest* request);
    // "loadHTMLString:baseURL:": shows the text as a page whose relative URLs resolve
    // against baseURL (which may be null).
    void loadHTMLStringBaseURL(NSString* html, NSURL* baseURL);
    // "delegate", "setDelegate:" (not retained).
    objc::Strong<objc::Object> delegate();
    void setDelegate(objc::Object* delegate);
    // "scrollView": the scroll view the page scrolls in.
    objc::Strong<UIScrollView> scrollView();
    // "isLoading": a page or its resources are loading.
    bool isLoading();
    // "stopLoading": ends every load of the view; what arrived so far stays.
    void stopLoading();
    // "reload": loads the current page again.
    void reload();
    // "goBack", "goForward", "canGoBack", "canGoForward": the pages loaded in this view.
    void goBack();
    void goForward();
    bool canGoBack();
    bool canGoForward();
    // "request": the request of the page shown (or loading), null before the first.
    objc::Strong<NSURLRequest> request();

    // "layoutSubviews": the scroll view fills the view; the page follows its width.
    void layoutSubviews();
    // "setOpaque:", "isOpaque": an opaque web view lays white under the page; a transparent
    // one shows its background colour (and what lies beneath) where the page sets none.
    void setOpaque(bool opaque);
    bool isOpaque();

    // Follows a tap at p, in the page's coordinates (what a tap on the page does).
    void tapAtDocumentPoint(CGPoint p);
    // The document shown, null before the first page (for tests and benchmarks).
    WebDocument* document() const { return document_.get(); }
    // Draws the page part within clip (document coordinates); used by the page view.
    void drawDocument(Canvas& canvas, CGRect clip);

    // Sub-resources loaded at the same time, and at most for one page.
    static constexpr size_t kParallelLoads = 6;

private:
    enum class HistoryMove {
        New,
        Back,
        Forward,
        Reload
    };
    void navigate(const std::string& url, UIWebViewNavigationType type, HistoryMove move, double timeout);
    bool delegateAllows(NSURLRequest* request, UIWebViewNavigationType type);
    void pageArrived(urlloader::Response& response, HistoryMove move);
    void startPage(std::string html, std::string url);
    void scheduleLayout();
    void layoutFinished(uint64_t generation, std::shared_ptr<WebDocument> doc, std::vector<std::string> requests);
    void showDocument(std::shared_ptr<WebDocument> doc);
    void startResourceLoads();
    void resourceArrived(const std::string& url, urlloader::Response& response);
    bool scrollToFragment(const std::string& fragment);
    void cancelLoads();
    void finishIfDone();
    void tellDelegate(const char* selector);
    void tellDelegateFailure(long code);

    objc::Strong<UIScrollView> scrollView_;                                 // scrolls the page view
    objc::Strong<_UIWebDocumentView> pageView_;                             // draws the document
    objc::Weak<objc::Object> delegate_;                                     // told about loads
    std::shared_ptr<WebDocument> document_;                                 // the page shown, or null; main thread only
    objc::Strong<NSURLRequest> request_;                                    // of the page shown or loading
    std::vector<std::string> history_;                                      // URLs of the pages shown, oldest first
    long historyIndex_ = -1;                                                // the page shown in history_, -1 for none
    std::shared_ptr<urlloader::Task> pageTask_;                             // the page being loaded
    std::vector<std::string> queued_;                                       // resources waiting for a free load
    std::map<std::string, std::shared_ptr<urlloader::Task>> resourceTasks_; // running resource loads, by URL
    double timeout_ = 0;                                                    // seconds, of the current request
    bool loading_ = false;                                                  // between didStart and didFinish/didFail
    bool opaque_ = true;                                                    // see setOpaque:
    double laidOutWidth_ = -1;                                              // width of the last layout asked for
    std::string pendingFragment_;                                           // anchor to show once the page is built

    // The page being built: what each layout job starts from.
    std::shared_ptr<const std::string> pageHTML_;                                     // its HTML, null before the first page
    std::string pageURL_;                                                             // its URL, without fragment
    std::map<std::string, std::shared_ptr<const std::vector<unsigned char>>> bodies_; // arrived, by URL (null: failed)
    std::set<std::string> asked_;                                                     // sub-resources asked for, each once
    std::shared_ptr<std::map<std::string, objc::Strong<UIImage>>> decoded_;           // pictures, touched by the worker only
    uint64_t generation_ = 0;                    // of the page; layouts of older ones are dropped
    bool layoutRunning_ = false;                 // a job is on the worker
    bool layoutDue_ = false;                     // another layout is needed after it
    bool pageShown_ = false;                     // the page has shown its first layout
    HistoryMove pageMove_ = HistoryMove::Reload; // what showing the page does to the history
    std::string pageShownURL_;                   // the history entry of the page (fragment kept)
};
