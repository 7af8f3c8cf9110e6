#include "FAQView.h"

#include "app/common/MessageKeys.h"
#include "app/common/PageContract.h"
#include "app/shell/BuildSettings.h"
#include "app/shell/ShellLayout.h"

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/webkit/UIWebView.h"

using objc::Strong;
using objc::operator""_sel;

void FAQView::registerMethods(objc::ClassBuilder<FAQView>& b) {
    b.method<&FAQView::loadingStage>("loadingStage");
    b.method<&FAQView::darkBGColor>("darkBGColor");
    b.method<&FAQView::webViewDidFailLoadWithError>("webView:didFailLoadWithError:");
    b.method<&FAQView::faqWebView>("faqWebView");
    b.method<&FAQView::setFaqWebView>("setFaqWebView:");
}
OBJC_CLASS_DEFINE(FAQView, UIView)

FAQView::FAQView() : faqURL_(app::kFAQURL) {}

FAQView::~FAQView() {
    // The web view keeps its delegate unretained and may still be loading.
    if (faqWebView_) {
        // The delegate is cleared before the load is stopped, so that stopping cannot call back
        // into a page being destroyed.
        objc::send(faqWebView_, "setDelegate:"_sel, static_cast<objc::Object*>(nullptr));
        objc::send(faqWebView_, "stopLoading"_sel);
    }
}

Strong<UIColor> FAQView::darkBGColor() { return app::darkBGColor(); }

Strong<UIWebView> FAQView::faqWebView() { return faqWebView_; }
void FAQView::setFaqWebView(UIWebView* webView) { faqWebView_ = webView; }

void FAQView::loadingStage() {
    faqWebView_ = makeView<UIWebView>(objc::send<CGRect>(this, "bounds"_sel));
    // The load runs in the background; failures reach the delegate on the main thread later.
    Strong<NSMutableURLRequest> request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(faqURL_).get());
    objc::send(faqWebView_, "loadRequest:"_sel, static_cast<NSURLRequest*>(request.get()));
    objc::send(faqWebView_, "setDelegate:"_sel, static_cast<objc::Object*>(this));
    objc::send(faqWebView_, "setBackgroundColor:"_sel, UIColor::clearColor().get());
    objc::send(faqWebView_, "setOpaque:"_sel, false);
    // The page runs below the bottom of the screen by as much as it starts below the top;
    // that much room under the content lets all of it scroll into view.
    double below =
        app::belowScreen(objc::send<CGRect>(this, "frame"_sel), objc::send<CGRect>(UIScreen::mainScreen(), "bounds"_sel));
    Strong<UIScrollView> scroll = objc::send<Strong<UIScrollView>>(faqWebView_, "scrollView"_sel);
    if (scroll && below > 0) {
        UIEdgeInsets inset = objc::send<UIEdgeInsets>(scroll, "contentInset"_sel);
        inset.bottom = below;
        objc::send(scroll, "setContentInset:"_sel, inset);
    }
    objc::send(this, "addSubview:"_sel, faqWebView_.get());
}

void FAQView::webViewDidFailLoadWithError(UIWebView*, NSError* error) {
    Strong<NSString> description = error ? objc::send<Strong<NSString>>(error, "localizedDescription"_sel) : Strong<NSString>();
    Strong<NSString> okay = NSString::string(app::localized(app::kOkayKey));
    Strong<UIAlertView> alert =
        UIAlertView::create(NSString::string(app::kFaqFailureTitle).get(), description.get(), this, okay.get());
    objc::send(alert, "show"_sel);
}
