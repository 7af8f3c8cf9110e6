#include "DeviceFixture.h"

#include "platform/foundation/CurlHandles.h"
#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/URLLoader.h"
#include "platform/foundation/UniqueFd.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using foundation::Error;
using foundation::Result;
using foundation::UniqueFd;

namespace {

bool isOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

int openNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesOnceWhenItGoesOutOfScope) {
    int fd = openNull();
    ASSERT_GE(fd, 0);
    {
        UniqueFd owner(fd);
        EXPECT_EQ(owner.get(), fd);
        EXPECT_TRUE(owner);
    }
    EXPECT_FALSE(isOpen(fd));
    // A descriptor opened afterwards may reuse the number: the owner must not have closed it again.
    int next = openNull();
    UniqueFd keep(next);
    EXPECT_TRUE(isOpen(next));
}

TEST(UniqueFd, MoveLeavesTheSourceEmptyAndTheTargetClosesItsOld) {
    int a = openNull(), b = openNull();
    UniqueFd first(a);
    UniqueFd second(std::move(first));
    EXPECT_EQ(first.get(), -1); // NOLINT(bugprone-use-after-move): the point of the test
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), a);
    UniqueFd third(b);
    third = std::move(second);
    EXPECT_FALSE(isOpen(b));
    EXPECT_TRUE(isOpen(a));
    EXPECT_EQ(third.get(), a);
    EXPECT_EQ(second.get(), -1); // NOLINT(bugprone-use-after-move)
    auto& self = third;
    third = std::move(self);
    EXPECT_TRUE(isOpen(a));
}

TEST(UniqueFd, ResetClosesTheOldReleaseGivesUpAndMinusOneIsNothing) {
    int a = openNull(), b = openNull();
    UniqueFd owner(a);
    owner.reset(b);
    EXPECT_FALSE(isOpen(a));
    EXPECT_EQ(owner.get(), b);
    owner.reset(b); // the same descriptor again: kept open
    EXPECT_TRUE(isOpen(b));
    int released = owner.release();
    EXPECT_EQ(released, b);
    EXPECT_FALSE(owner);
    owner.reset();
    EXPECT_TRUE(isOpen(b));
    ::close(released);

    UniqueFd failed(::open("/nonexistent/file", O_RDONLY));
    EXPECT_EQ(failed.get(), -1);
    UniqueFd negative(-7);
    EXPECT_EQ(negative.get(), -1);
    negative.reset(-3);
    EXPECT_EQ(negative.get(), -1);
}

TEST(UniqueFd, ClosingKeepsErrnoOfTheFailedCall) {
    UniqueFd owner(openNull());
    errno = ENOENT;
    owner.reset();
    EXPECT_EQ(errno, ENOENT);
}

TEST(CurlHandles, FreeOnceAndAppendKeepsTheList) {
    foundation::CurlEasy easy(curl_easy_init());
    ASSERT_TRUE(easy);
    foundation::CurlEasy moved(std::move(easy));
    EXPECT_FALSE(easy); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(moved);

    foundation::CurlSlist headers;
    ASSERT_TRUE(foundation::append(headers, "A: 1"));
    ASSERT_TRUE(foundation::append(headers, "B: 2"));
    ASSERT_TRUE(headers);
    EXPECT_STREQ(headers->data, "A: 1");
    ASSERT_NE(headers->next, nullptr);
    EXPECT_STREQ(headers->next->data, "B: 2");

    foundation::CurlUrl url(curl_url());
    ASSERT_TRUE(url);
    ASSERT_EQ(curl_url_set(url.get(), CURLUPART_URL, "https://example.org/a%20b", 0), CURLUE_OK);
    char* raw = nullptr;
    ASSERT_EQ(curl_url_get(url.get(), CURLUPART_PATH, &raw, CURLU_URLDECODE), CURLUE_OK);
    foundation::CurlString path(raw);
    EXPECT_STREQ(path.get(), "/a b");
    // The sanitizer build reports a handle freed twice or never.
}

Result<int> parsePositive(int n) {
    if (n <= 0) return Error{"not positive", EINVAL};
    return n;
}

Result<void> closeBadDescriptor() {
    if (::close(-1) != 0) return foundation::errnoError("close -1");
    return foundation::success();
}

TEST(Result, HoldsAValueOrAnError) {
    Result<int> good = parsePositive(3);
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 3);
    EXPECT_EQ(good.valueOr(9), 3);
    Result<int> bad = parsePositive(0);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "not positive");
    EXPECT_EQ(bad.error().code, EINVAL);
    EXPECT_EQ(bad.valueOr(9), 9);

    Result<std::string> text = std::string("abc");
    EXPECT_EQ(text->size(), 3u);
    std::string taken = *std::move(text);
    EXPECT_EQ(taken, "abc");

    Result<void> failed = closeBadDescriptor();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, EBADF);
    EXPECT_EQ(failed.error().message.rfind("close -1: ", 0), 0u) << failed.error().message;
    EXPECT_TRUE(foundation::success());
}

// The descriptors this process has open (the listing's own included, the same each time).
size_t openDescriptors() {
    size_t n = 0;
    foundation::DirStream d(::opendir("/proc/self/fd"));
    while (d && ::readdir(d.get())) ++n;
    return n;
}

// Every failure of a file call after it opened something closes what it opened: each is
// run a few times and the process holds no more descriptors afterwards, on both ways of
// resolving a path inside the root.
TEST_F(DeviceTest, FailedFileCallsLeaveNoDescriptorOpen) {
    put("/dir/file", "0123456789");
    ASSERT_EQ(::mkdir(host("/dir/sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(host("/dir/fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("loop", host("/dir/loop").c_str()), 0);
    struct Case {
        const char* what;
        std::function<bool()> fails; // true when the call failed as it should
    };
    const std::vector<Case> cases = {
        {"read a folder", [&] { return !fileio::readRegularFile(host("/dir/sub"), 100); }},
        {"read a FIFO", [&] { return !fileio::readRegularFile(host("/dir/fifo"), 100); }},
        {"read a file past the limit", [&] { return !fileio::readRegularFile(host("/dir/file"), 4); }},
        {"read a descriptor of a folder",
         [&] { return !fileio::readOpenedFile(::open(host("/dir/sub").c_str(), fileio::kReadFlags), 100); }},
        {"write over a folder", [&] { return !fileio::writeFileAtomically(host("/dir/sub"), std::string_view("x")); }},
        {"list a file", [&] { return NSFileManager::defaultManager()->contentsOfDirectoryAtPath("/dir/file").empty(); }},
        {"make a folder below a file",
         [&] { return !NSFileManager::defaultManager()->createDirectoryAtPath("/dir/file/x", true); }},
        {"open below a file", [&] { return device::Location("/dir/file/below").open(O_RDONLY | O_CLOEXEC) < 0; }},
        {"open through a link loop", [&] { return device::Location("/dir/loop/x").open(O_RDONLY | O_CLOEXEC) < 0; }},
        {"open a missing file deep down",
         [&] { return device::Location("/dir/sub/../sub/missing").open(O_RDONLY | O_CLOEXEC) < 0; }},
        {"resolve a missing file", [&] { return !device::resolvedPath("/dir/sub/missing"); }},
        {"load a folder's URL", [&] { return urlloader::fetch("file:///dir/sub", urlloader::defaultLimits()).errorCode != 0; }},
        {"load a file past the limit",
         [&] {
             return urlloader::fetch("file:///dir/file", urlloader::Limits{5, 4, 0}).errorCode != 0;
         }},
    };
    // The root's own descriptor is opened on first use and held for good.
    ASSERT_GE(device::rootDescriptor(), 0);
    for (bool walk : {false, true}) {
        device::forceWalkForTesting(walk);
        for (const Case& c : cases) {
            const size_t before = openDescriptors();
            for (int i = 0; i < 3; ++i) EXPECT_TRUE(c.fails()) << c.what << (walk ? " (walked)" : "");
            EXPECT_EQ(openDescriptors(), before) << c.what << (walk ? " (walked)" : "");
        }
    }
    device::forceWalkForTesting(false);
}

} // namespace
