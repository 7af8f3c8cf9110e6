#pragma once
// The FAQ page: a web view filling the page, loading the FAQ page's address.
// Made with initWithFrame: (which builds nothing); loadingStage builds the page, once,
// and starts the load, which goes on in the background. The page is the web view's
// delegate for load failures only: each one, of the first page or of a link followed
// later, shows an alert with the error's description.
#include "platform/uikit/UIView.h"

#include <string>

class NSError;
class UIColor;
class UIWebView;

class FAQView : public UIView {
    OBJC_CLASS_DECLARE(FAQView)
public:
    FAQView();
    ~FAQView() override;

    // "loadingStage": builds the whole page; called once, right after initWithFrame:.
    void loadingStage();
    // "darkBGColor": black at alpha 0.2, the colour of the pages' panels.
    objc::Strong<UIColor> darkBGColor();
    // "webView:didFailLoadWithError:": the alert "Tovaret" with the error's description
    // and the "OKAY" button; the web view keeps what it shows.
    void webViewDidFailLoadWithError(UIWebView* webView, NSError* error);

    // "faqWebView", "setFaqWebView:".
    objc::Strong<UIWebView> faqWebView();
    void setFaqWebView(UIWebView* webView);

    // What loadingStage loads: the build's FAQ page URL. Tests point it elsewhere
    // between initWithFrame: and loadingStage.
    const std::string& faqURL() const { return faqURL_; }
    void setFaqURL(std::string url) { faqURL_ = std::move(url); }

private:
    objc::Strong<UIWebView> faqWebView_; // fills the page
    std::string faqURL_;                 // the FAQ page's address
};
