// The app surface's messages between two ends of a socket pair, and the inspector's
// description of a window.
#include "platform/uikit/AppSurface.h"
#include "platform/uikit/ViewInspector.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

struct Pair {
    int a = -1, b = -1;
    Pair() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, fds) == 0) {
            a = fds[0];
            b = fds[1];
        }
    }
    ~Pair() {
        if (a >= 0) close(a);
        if (b >= 0) close(b);
    }
};

TEST(AppSurface, MessagesArriveWholeAndLongRepliesInParts) {
    Pair p;
    ASSERT_GE(p.a, 0);
    appsurface::Header touch;
    touch.type = appsurface::Type::TouchDown;
    touch.x = 12.5;
    touch.y = 300;
    touch.tapCount = 2;
    ASSERT_TRUE(appsurface::send(p.a, touch));
    ASSERT_TRUE(appsurface::send(p.a, {appsurface::Type::Text}, "caf\xC3\xA9"));
    bool closed = true;
    auto m = appsurface::receive(p.b, &closed);
    ASSERT_TRUE(m);
    EXPECT_FALSE(closed);
    EXPECT_EQ(m->header.type, appsurface::Type::TouchDown);
    EXPECT_EQ(m->header.x, 12.5);
    EXPECT_EQ(m->header.tapCount, 2);
    m = appsurface::receive(p.b, &closed);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->payload, "caf\xC3\xA9");
    EXPECT_FALSE(appsurface::receive(p.b, &closed));
    EXPECT_FALSE(closed);

    // An answer longer than one message comes in parts, the last one without `more`.
    std::string answer(appsurface::kMaxPayload * 2 + 17, 'x');
    answer.back() = 'y';
    ASSERT_TRUE(appsurface::sendReply(p.b, 7, answer));
    std::string got;
    int parts = 0;
    for (;;) {
        auto r = appsurface::receive(p.a, &closed);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->header.serial, 7u);
        got += r->payload;
        ++parts;
        if (!r->header.more) break;
    }
    EXPECT_EQ(parts, 3);
    EXPECT_EQ(got, answer);
    EXPECT_FALSE(appsurface::send(p.a, {appsurface::Type::Text}, std::string(appsurface::kMaxPayload + 1, 'x')));
}

TEST(AppSurface, MalformedMessagesAndAGonePeerEndTheConnection) {
    appsurface::Header h;
    h.type = appsurface::Type::Key;
    h.length = 3;
    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    EXPECT_TRUE(appsurface::decode(bytes + "abc"));
    EXPECT_FALSE(appsurface::decode(bytes + "ab"));        // shorter than it says
    EXPECT_FALSE(appsurface::decode(bytes + "abcd"));      // longer
    EXPECT_FALSE(appsurface::decode(bytes.substr(0, 10))); // no whole header
    h.type = static_cast<appsurface::Type>(99);
    EXPECT_FALSE(appsurface::decode(std::string(reinterpret_cast<const char*>(&h), sizeof h) + "abc"));

    Pair p;
    ::send(p.a, "junk", 4, 0);
    bool closed = false;
    EXPECT_FALSE(appsurface::receive(p.b, &closed));
    EXPECT_TRUE(closed);
    close(p.a);
    p.a = -1;
    EXPECT_FALSE(appsurface::receive(p.b, &closed));
    EXPECT_TRUE(closed);
}

// A control of this test's own that answers the inspection selectors.
class FakeSwitch : public UIView {
    OBJC_CLASS_DECLARE(FakeSwitch)
public:
    bool isOn() { return true; }
    bool isEnabled() { return false; }
    bool isSelected() { return true; }
};
void FakeSwitch::registerMethods(objc::ClassBuilder<FakeSwitch>& b) {
    b.method<&FakeSwitch::isOn>("isOn");
    b.method<&FakeSwitch::isEnabled>("isEnabled");
    b.method<&FakeSwitch::isSelected>("isSelected");
}
OBJC_CLASS_DEFINE(FakeSwitch, UIView)

// Answers "text" with something that is not a string: it is not called.
class OddText : public UIView {
    OBJC_CLASS_DECLARE(OddText)
public:
    long text() { return 5; }
};
void OddText::registerMethods(objc::ClassBuilder<OddText>& b) { b.method<&OddText::text>("text"); }
OBJC_CLASS_DEFINE(OddText, UIView)

TEST(ViewInspector, DescribesFramesInScreenPointsEffectiveAlphaTextsAndControls) {
    auto window = UIWindow::create();
    auto box = makeView<UIView>(CGRectMake(10, 20, 200, 100));
    box->setAlpha(0.5);
    window->addSubview(box);
    auto label = makeView<UILabel>(CGRectMake(5, 6, 50, 20));
    label->setTextString("Say \"hi\"\n");
    label->setAlpha(0.5);
    label->setTag(9);
    box->addSubview(label);
    auto sw = makeView<FakeSwitch>(CGRectMake(100, 0, 40, 20));
    sw->setHidden(true);
    box->addSubview(sw);
    box->addSubview(makeView<OddText>(CGRectMake(0, 0, 1, 1)));

    std::string json = "{" + uikit::inspectWindowJSON(window.get()) + "}";
    auto has = [&](const std::string& part) { return json.find(part) != std::string::npos; };
    EXPECT_TRUE(has("{\"class\": \"UIWindow\", \"frame\": [0, 0, 320, 568], \"alpha\": 1, \"hidden\": false, \"tag\": 0, "
                    "\"text\": null, \"selected\": false, \"highlighted\": false, \"enabled\": true, "
                    "\"firstResponder\": false, \"subviews\": ["))
        << json;
    EXPECT_TRUE(has("{\"class\": \"UILabel\", \"frame\": [15, 26, 50, 20], \"alpha\": 0.25, \"hidden\": false, \"tag\": 9, "
                    "\"text\": \"Say \\\"hi\\\"\\n\""))
        << json;
    EXPECT_TRUE(has("{\"class\": \"FakeSwitch\", \"frame\": [110, 20, 40, 20], \"alpha\": 0.5, \"hidden\": true, \"tag\": 0, "
                    "\"text\": null, \"on\": true, \"selected\": true, \"highlighted\": false, \"enabled\": false"))
        << json;
    EXPECT_TRUE(
        has("{\"class\": \"OddText\", \"frame\": [10, 20, 1, 1], \"alpha\": 0.5, \"hidden\": false, \"tag\": 0, \"text\": null"))
        << json;
    EXPECT_TRUE(has("\"alert\": null, \"keyboard\": false}")) << json;
    EXPECT_EQ(std::count(json.begin(), json.end(), '{'), std::count(json.begin(), json.end(), '}'));
}

// What a touch reaches, named by its place in the tree: the front view at the point, a
// view under it never; what takes no touches is passed through to what lies below.
TEST(ViewInspector, HitNamesTheViewATouchReachesByItsPathInTheTree) {
    auto window = UIWindow::create();
    auto page = makeView<UIView>(CGRectMake(0, 0, 320, 568));
    window->addSubview(page);
    auto row = makeView<UILabel>(CGRectMake(20, 100, 100, 40));
    row->setUserInteractionEnabled(true);
    page->addSubview(row);
    auto cover = makeView<UIView>(CGRectMake(0, 90, 320, 30));
    page->addSubview(cover);
    auto glass = makeView<UIView>(CGRectMake(0, 0, 320, 568));
    glass->setUserInteractionEnabled(false);
    window->addSubview(glass);

    struct Case {
        CGPoint at;           // window points
        const char* expected; // hitJSON
    };
    const Case cases[] = {
        {{50, 130}, R"({"path": [0, 0], "class": "UILabel", "frame": [20, 100, 100, 40]})"},
        {{50, 100}, R"({"path": [0, 1], "class": "UIView", "frame": [0, 90, 320, 30]})"},
        {{300, 300}, R"({"path": [0], "class": "UIView", "frame": [0, 0, 320, 568]})"},
        {{400, 300}, "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(uikit::hitJSON(window.get(), c.at), c.expected) << c.at.x << ", " << c.at.y;
    EXPECT_EQ(uikit::hitJSON(nullptr, {1, 1}), "null");
}

} // namespace
