#include "platform/springboard/ControlProtocol.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using sbcontrol::Command;
using sbcontrol::Field;

TEST(ControlProtocol, FieldsSurviveEncoding) {
    const Field cases[] = {
        Field{},              // absent
        Field{std::string()}, // empty
        Field{"-"},
        Field{"~"},
        Field{"%"},
        Field{"a b\tc\nd"},
        Field{"Lunch? \xE2\x98\xBB caf\xC3\xA9"},
        Field{std::string("x\x7F"
                          "y")},
    };
    for (const Field& f : cases) {
        std::string enc = sbcontrol::encodeField(f);
        EXPECT_EQ(enc.find(' '), std::string::npos);
        EXPECT_EQ(enc.find('\n'), std::string::npos);
        auto back = sbcontrol::decodeField(enc);
        ASSERT_TRUE(back.has_value()) << enc;
        EXPECT_EQ(*back, f) << enc;
    }
}

TEST(ControlProtocol, WellFormedRequests) {
    auto post =
        sbcontrol::parseRequest(sbcontrol::formatLine("post", {Field{"com.example.mail"}, Field{"Anna"}, Field{}}) + "\n");
    ASSERT_TRUE(post.request) << post.error;
    EXPECT_EQ(post.request->command, Command::Post);
    EXPECT_EQ(post.request->fields[0], Field{"com.example.mail"});
    EXPECT_EQ(post.request->fields[1], Field{"Anna"});
    EXPECT_FALSE(post.request->fields[2].has_value());

    auto nc = sbcontrol::parseRequest("nc open");
    ASSERT_TRUE(nc.request);
    EXPECT_TRUE(nc.request->flag);
    auto scroll = sbcontrol::parseRequest("scroll -120.5");
    ASSERT_TRUE(scroll.request);
    EXPECT_DOUBLE_EQ(scroll.request->number, -120.5);
    EXPECT_TRUE(sbcontrol::parseRequest("screenshot /tmp/a%20b.png").request);

    auto tap = sbcontrol::parseRequest("tap 160.5 40 2\n");
    ASSERT_TRUE(tap.request) << tap.error;
    EXPECT_EQ(tap.request->command, Command::Tap);
    EXPECT_EQ(tap.request->numbers, (std::vector<double>{160.5, 40, 2}));
    auto drag = sbcontrol::parseRequest("drag 40 530 -1e2 530");
    ASSERT_TRUE(drag.request) << drag.error;
    EXPECT_EQ(drag.request->command, Command::Drag);
    EXPECT_EQ(drag.request->numbers, (std::vector<double>{40, 530, -100, 530}));
}

TEST(ControlProtocol, MalformedRequestsAreRefused) {
    const std::string cases[] = {
        "",
        "\n",
        "reboot",
        "ping extra",
        "post a b",
        "post a b c d",
        "post - T M",
        "post ~ T M",
        "nc sideways",
        "scroll",
        "scroll nan",
        "scroll inf",
        "scroll 1e9",
        "scroll 12px",
        "tap 1 2",
        "tap 1 2 0",
        "tap 1 2 11",
        "tap 1 2 1.5",
        "tap 1 - 1",
        "tap x 2 1",
        "tap 1 2 1 1",
        "drag 1 2 3",
        "drag 1 2 3 4 5",
        "drag 1 2 3 nan",
        "drag 1 2 3 200000",
        "drag 1 ~ 3 4",
        "screenshot relative.png",
        "screenshot -",
        "lock  ",
        " lock",
        "lock\nunlock",
        "post a%4 b c",
        "post a%GG b c",
        "post a%00 b c", // bad escapes, NUL
        "post a \xC3 c",
        "post a \xED\xA0\x80 c",
        "post a \xC0\xAF c", // broken UTF-8
        std::string("post a b\x01 c"),
        "ping " + std::string(5000, 'x'),
    };
    for (const std::string& line : cases) {
        auto r = sbcontrol::parseRequest(line);
        EXPECT_FALSE(r.request) << "accepted: " << line.substr(0, 60);
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(ControlProtocol, Replies) {
    auto ok = sbcontrol::parseReply("ok 12 idle=1\n");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->ok);
    // The leading "ok" is not counted as a field: "12" is field 0 and "idle=1" is field 1.
    ASSERT_EQ(ok->fields.size(), 2u);
    EXPECT_EQ(ok->fields[1], Field{"idle=1"});
    // formatLine escapes the space, so the two words come back as one field.
    auto err = sbcontrol::parseReply(sbcontrol::formatLine("error", {Field{"unknown command"}}));
    ASSERT_TRUE(err);
    EXPECT_FALSE(err->ok);
    EXPECT_EQ(err->fields[0], Field{"unknown command"});
    EXPECT_FALSE(sbcontrol::parseReply("maybe"));
    EXPECT_FALSE(sbcontrol::parseReply(""));
}

// A socket whose path is longer than an address can hold is still reachable, and
// is created for its owner only.
TEST(ControlProtocol, SocketRoundTripWithLongPath) {
    char tmpl[] = "/tmp/sbcontrol-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    std::string dir = std::string(tmpl) + "/" + std::string(100, 'd');
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::string path = dir + "/springboard.sock";
    int fd = sbcontrol::listenAt(path);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::thread server([fd] {
        int c = -1;
        while ((c = accept(fd, nullptr, nullptr)) < 0) std::this_thread::yield();
        char buf[64];
        std::string got;
        while (got.find('\n') == std::string::npos) {
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, n);
        }
        std::string reply = got == "ping\n" ? "ok 42\n" : "error no\n";
        send(c, reply.data(), reply.size(), 0);
        close(c);
    });
    auto reply = sbcontrol::roundTrip(path, "ping", 5);
    server.join();
    close(fd);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "ok 42");
    EXPECT_FALSE(sbcontrol::roundTrip(dir + "/missing.sock", "ping", 1));
    std::system(("rm -rf " + std::string(tmpl)).c_str());
}

// The descriptors this process has open (the listing's own included, the same each time).
size_t openDescriptors() {
    size_t n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (d && readdir(d)) ++n;
    if (d) closedir(d);
    return n;
}

// A request that cannot be made or answered, and a socket that cannot be made, leave
// no descriptor behind.
TEST(ControlProtocol, FailuresCloseTheirSockets) {
    char tmpl[] = "/tmp/sbcontrol-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = tmpl;
    int silent = sbcontrol::listenAt(dir + "/silent.sock"); // accepts (in the backlog) and never answers
    ASSERT_GE(silent, 0);
    struct Case {
        const char* what;
        std::function<bool()> fails;
    };
    const std::vector<Case> cases = {
        {"connect to a missing socket", [&] { return !sbcontrol::roundTrip(dir + "/missing.sock", "ping", 1); }},
        {"wait for an answer that never comes", [&] { return !sbcontrol::roundTrip(dir + "/silent.sock", "ping", 0); }},
        {"connect through a long path to a missing socket",
         [&] { return !sbcontrol::roundTrip(dir + "/" + std::string(120, 'x') + ".sock", "ping", 1); }},
        {"listen in a missing folder", [&] { return sbcontrol::listenAt(dir + "/none/x.sock") < 0; }},
    };
    for (const Case& c : cases) {
        const size_t before = openDescriptors();
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(c.fails()) << c.what;
        EXPECT_EQ(openDescriptors(), before) << c.what;
    }
    close(silent);
    std::system(("rm -rf " + dir).c_str());
}

TEST(ControlProtocol, AppCommands) {
    struct Case {
        std::string line; // the request
        bool ok;          // well formed
        Command command;  // what it parses to, when it does
    };
    const Case cases[] = {
        {"launch com.example.testapp", true, Command::Launch},
        {"home", true, Command::Home},
        {"type hello%20world", true, Command::Type},
        {"key return", true, Command::Key},
        {"key backspace", true, Command::Key},
        {"key escape", true, Command::Key},
        {"key home", true, Command::Key},
        {"ui", true, Command::Ui},
        {"launch", false, {}},
        {"launch ~", false, {}},
        {"launch -", false, {}},
        {"home now", false, {}},
        {"type", false, {}},
        {"type ~", false, {}},
        {"key space", false, {}},
        {"key Return", false, {}},
        {"ui --json", false, {}},
        {"press H", true, Command::Press},
        {"press a", true, Command::Press},
        {"press Space", true, Command::Press},
        {"press Return", true, Command::Press},
        {"press Tab", false, {}},
        {"press %20", false, {}},
        {"press ~", false, {}},
        {"press H L", false, {}},
        {"hit 160 40.5", true, Command::Hit},
        {"hit 160", false, {}},
        {"hit x 40", false, {}},
        {"hit 1e9 0", false, {}},
    };
    for (const Case& c : cases) {
        auto r = sbcontrol::parseRequest(c.line);
        EXPECT_EQ(r.request.has_value(), c.ok) << c.line << ": " << r.error;
        if (r.request && c.ok) { EXPECT_EQ(r.request->command, c.command) << c.line; }
    }
    EXPECT_EQ(sbcontrol::parseRequest("type caf%C3%A9").request->fields[0], Field{"caf\xC3\xA9"});
}
