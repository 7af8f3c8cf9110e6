// The control socket against idle, slow and greedy peers, on the manual clock.
#include "platform/springboard/ControlServer.h"

#include "platform/foundation/NSRunLoop.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class ControlServerTest : public ::testing::Test {
protected:
    // Puts the server on a real socket in its own folder while the main run loop runs on a manual
    // clock starting at 100. The timeouts the tests check move only when a test calls advance, so
    // they need no real waiting.
    void SetUp() override {
        char tmpl[] = "/tmp/parlume-control-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir_ = tmpl;
        path_ = dir_ + "/s.sock";
        loop()->useManualClock(100);
        ASSERT_TRUE(server_.start(path_, [](const sbcontrol::Request&) { return std::string("ok pong"); }));
    }
    void TearDown() override {
        for (int fd : fds_) close(fd);
        server_.stop();
        loop()->useRealClock();
        // rmdir removes only an empty folder, which is why the server is stopped first; its result
        // is ignored.
        rmdir(dir_.c_str());
    }
    static NSRunLoop* loop() { return NSRunLoop::mainRunLoop(); }

    int connectClient() {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        fds_.push_back(fd);
        // connect returns once the kernel has queued the connection, so this turn of the loop lets
        // the server accept it before a test goes on.
        loop()->runOnce();
        return fd;
    }
    // What the server sent before closing, or "open" while it keeps the connection.
    static std::string received(int fd) {
        std::string out;
        char buf[256];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // A zero timeout makes this a glance: nothing to read means still connected. A close
            // counts as readable and makes recv return 0, so a result without "open" at its end
            // also proves that the server hung up.
            if (poll(&p, 1, 0) <= 0) return out + "open";
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return out;
            out.append(buf, static_cast<size_t>(n));
        }
    }

    std::string dir_, path_;
    ControlServer server_;
    std::vector<int> fds_;
};

TEST_F(ControlServerTest, SilentConnectionsCloseAfterTheIdleTimeout) {
    int fd = connectClient();
    loop()->advance(ControlServer::kIdleTimeout - 0.5);
    EXPECT_EQ(received(fd), "open");
    loop()->advance(1);
    EXPECT_EQ(received(fd), "error timed%20out\n");
    EXPECT_EQ(server_.clientCount(), 0u);
}

TEST_F(ControlServerTest, ARequestMustArriveWholeWithinItsDeadline) {
    int fd = connectClient();
    ASSERT_EQ(send(fd, "pi", 2, 0), 2);
    loop()->runOnce();
    loop()->advance(ControlServer::kRequestDeadline - 0.5);
    ASSERT_EQ(send(fd, "n", 1, 0), 1); // a byte now and then buys no time
    loop()->runOnce();
    loop()->advance(1);
    EXPECT_EQ(received(fd), "error timed%20out\n");
}

TEST_F(ControlServerTest, TheLastRequestWithoutItsNewlineIsAnswered) {
    int fd = connectClient();
    ASSERT_EQ(send(fd, "ping", 4, 0), 4);
    // Only the sending half closes, so the server sees the end of the input and can still send its
    // answer back.
    shutdown(fd, SHUT_WR);
    loop()->runOnce();
    EXPECT_EQ(received(fd), "ok pong\n");
}

TEST_F(ControlServerTest, NewcomersEvictTheGreediestPeerInsteadOfBeingTurnedAway) {
    // One peer takes no more than its share: its oldest connections make way.
    std::vector<int> mine;
    // Three connections more than the share, so mine[0] to mine[2] are the ones that must have
    // gone.
    for (size_t i = 0; i < ControlServer::kMaxClientsPerPeer + 3; ++i) mine.push_back(connectClient());
    EXPECT_EQ(server_.clientCount(), ControlServer::kMaxClientsPerPeer);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(received(mine[i]), "error busy\n") << i;
    EXPECT_EQ(received(mine.back()), "open");
    // The newest connection is served at once.
    ASSERT_EQ(send(mine.back(), "ping\n", 5, 0), 5);
    loop()->runOnce();
    EXPECT_EQ(received(mine.back()), "ok pong\n");
}

// A request a deferred handler takes is answered when it replies, however late, and is
// never timed out meanwhile; one it leaves goes to the ordinary handler.
TEST_F(ControlServerTest, DeferredRequestsAreAnsweredWhenTheirHandlerReplies) {
    std::vector<ControlServer::Responder> held;
    server_.setDeferredHandler([&](const sbcontrol::Request& r, const ControlServer::Responder& respond) {
        if (r.command != sbcontrol::Command::Ui) return false;
        held.push_back(respond);
        return true;
    });
    int later = connectClient(), now = connectClient();
    ASSERT_EQ(send(later, "ui\n", 3, 0), 3);
    ASSERT_EQ(send(now, "ping\n", 5, 0), 5);
    loop()->runOnce();
    EXPECT_EQ(received(now), "ok pong\n");
    ASSERT_EQ(held.size(), 1u);
    loop()->advance(ControlServer::kIdleTimeout + 1);
    EXPECT_EQ(received(later), "open");
    held[0]("ok late");
    held[0]("ok twice");
    EXPECT_EQ(received(later), "ok late\n");
    EXPECT_EQ(server_.clientCount(), 0u);

    // A responder kept past the server's life does nothing.
    int orphan = connectClient();
    ASSERT_EQ(send(orphan, "ui\n", 3, 0), 3);
    loop()->runOnce();
    ASSERT_EQ(held.size(), 2u);
    server_.stop();
    held[1]("ok too late");
    EXPECT_EQ(received(orphan), "");
}

// A reply far longer than the socket holds reaches a slow reader whole, while the loop
// goes on serving others.
TEST_F(ControlServerTest, ALongReplyReachesASlowReaderWhole) {
    std::string big = "ok " + std::string(8 << 20, 'x');
    server_.stop();
    ASSERT_TRUE(server_.start(
        path_, [&](const sbcontrol::Request& r) { return r.command == sbcontrol::Command::Ui ? big : std::string("ok pong"); }));
    int slow = connectClient();
    ASSERT_EQ(send(slow, "ui\n", 3, 0), 3);
    loop()->runOnce();
    int other = connectClient();
    ASSERT_EQ(send(other, "ping\n", 5, 0), 5);
    loop()->runOnce();
    EXPECT_EQ(received(other), "ok pong\n");
    std::string got;
    std::vector<char> buf(64 * 1024);
    for (;;) {
        pollfd p{slow, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 30000), 0) << "the reply stopped after " << got.size() << " bytes";
        ssize_t n = recv(slow, buf.data(), buf.size(), 0);
        if (n <= 0) break;
        got.append(buf.data(), static_cast<size_t>(n));
    }
    EXPECT_EQ(got.size(), big.size() + 1);
    EXPECT_EQ(got, big + "\n");
}

} // namespace
