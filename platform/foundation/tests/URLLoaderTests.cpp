#include "platform/foundation/NSError.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/URLLoader.h"

#include <gtest/gtest.h>

using objc::Strong;
using objc::operator""_sel;

TEST(URLLoader, RelativeURLsResolveAgainstTheirBase) {
    struct Case {
        const char* base;
        const char* relative;
        const char* expected;
    };
    const Case cases[] = {
        {"http://h.test/a/b.html", "c.html", "http://h.test/a/c.html"},
        {"http://h.test/a/b.html", "../c.css", "http://h.test/c.css"},
        {"http://h.test/a/b.html", "/x/y.png?q=1", "http://h.test/x/y.png?q=1"},
        {"http://h.test/a/b.html?q", "#top", "http://h.test/a/b.html?q#top"},
        {"http://h.test/a/b.html#old", "#new", "http://h.test/a/b.html#new"},
        {"http://h.test/a/", "//other.test/p", "http://other.test/p"},
        {"http://h.test/a/", "https://s.test/", "https://s.test/"},
        {"http://h.test/a/", "  my page.html ", "http://h.test/a/my%20page.html"},
        {"file:///var/FAQ/index.html", "pic.png", "file:///var/FAQ/pic.png"},
        {"http://h.test/", "http://[bad", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(urlloader::resolve(c.base, c.relative), c.expected) << c.relative;
    EXPECT_EQ(urlloader::withoutFragment("http://h/p#f"), "http://h/p");
    EXPECT_EQ(urlloader::fragmentOf("http://h/p#f"), "f");
    EXPECT_EQ(urlloader::fragmentOf("http://h/p"), "");
}

TEST(URLLoader, ErrorsSpeakThePhonesWords) {
    struct Case {
        long code;
        const char* text;
    };
    const Case cases[] = {
        {NSURLErrorCannotConnectToHost, "Could not connect to the server."},
        {NSURLErrorTimedOut, "The request timed out."},
        {NSURLErrorUnsupportedURL, "unsupported URL"},
        {NSURLErrorCannotFindHost, "A server with the specified hostname could not be found."},
        {NSURLErrorHTTPTooManyRedirects, "too many HTTP redirects"},
        {NSURLErrorDataLengthExceedsMaximum, "resource exceeds maximum size"},
    };
    for (const auto& c : cases) {
        Strong<NSError> e = NSError::URLError(c.code);
        EXPECT_EQ(objc::send<long>(e, "code"_sel), c.code);
        EXPECT_EQ(objc::cast<NSString>(objc::send<Strong<objc::Object>>(e, "localizedDescription"_sel))->str(), c.text);
        EXPECT_EQ(objc::cast<NSString>(objc::send<Strong<objc::Object>>(e, "domain"_sel))->str(), "NSURLErrorDomain");
    }
    // Unsupported schemes and non-URLs fail without touching the network.
    EXPECT_EQ(urlloader::fetch("gopher://h.test/", urlloader::defaultLimits()).errorCode, NSURLErrorUnsupportedURL);
    EXPECT_EQ(urlloader::fetch("mailto:a@b.test", urlloader::defaultLimits()).errorCode, NSURLErrorUnsupportedURL);
    EXPECT_EQ(urlloader::fetch("not a url", urlloader::defaultLimits()).errorCode, NSURLErrorBadURL);
}

TEST(URLLoader, RequestsThroughTheRuntime) {
    Strong<objc::Object> text = NSString::string("http://h.test/faq.html");
    auto url = objc::send<Strong<objc::Object>>(NSURL::classObject(), "URLWithString:"_sel, text.get());
    ASSERT_TRUE(objc::cast<NSURL>(url));
    // requestWithURL: is sent to the mutable class and must create an instance of that class;
    // otherwise the setter below could not be used.
    auto request = objc::cast<NSMutableURLRequest>(
        objc::send<Strong<objc::Object>>(NSMutableURLRequest::classObject(), "requestWithURL:"_sel, url.get()));
    ASSERT_TRUE(request);
    // The pointers are compared, so the request must hand back the same URL object and not an
    // equal copy.
    EXPECT_EQ(request->URL().get(), url.get());
    EXPECT_EQ(request->timeoutInterval(), NSURLRequest::defaultTimeoutInterval());
    objc::send(request, "setTimeoutInterval:"_sel, 2.5);
    // 2.5 is exact in binary, so plain equality works here.
    EXPECT_EQ(objc::send<double>(request, "timeoutInterval"_sel), 2.5);
    EXPECT_TRUE(objc::cast<NSURLRequest>(
        objc::send<Strong<objc::Object>>(NSURLRequest::classObject(), "requestWithURL:"_sel, url.get())));
    // A mailto address is a valid URL object even though fetch refuses to load it.
    EXPECT_EQ(NSURL::URLWithString("mailto:help@h.test")->scheme(), "mailto");
    // A space makes the text invalid here and gives null, whereas resolve above encodes inner
    // spaces.
    EXPECT_FALSE(NSURL::URLWithString("mailto: spaced"));
}
