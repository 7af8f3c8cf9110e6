// The bulletin store's file: what survives a restart, what a cut or damaged file keeps.
#include "platform/springboard/BulletinStore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary directory. The BulletinBoard folder in path_ is not created
// here, so a test that doesn't make it relies on the store to do so.
class BulletinStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/parlume-bulletins-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir_ = tmpl;
        path_ = dir_ + "/BulletinBoard/bulletins.txt";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file() const {
        // A file that can't be opened reads as an empty string, the same as an empty file.
        std::ifstream in(path_, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string dir_, path_;
};

TEST_F(BulletinStoreTest, BulletinsComeBackInOrderWithAbsentAndOddTexts) {
    {
        // The block ends this store before the next one opens, so what comes back was read from
        // the file.
        BulletinStore s;
        EXPECT_TRUE(s.open(path_).empty());
        ASSERT_TRUE(s.append({1, 1700000000.5, "com.example.mail", "Anna", "Lunch?\nAt 1"}));
        // An absent title and an empty message are different values and must still differ after a
        // reload.
        ASSERT_TRUE(s.append({2, 1700000001, "com.example.messages", std::nullopt, std::string()}));
        ASSERT_TRUE(s.append({3, 1700000002, "com.example.mail", "\x1b[31mred", "100% sure"}));
    }
    BulletinStore again;
    auto back = again.open(path_);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].id, 1);
    EXPECT_DOUBLE_EQ(back[0].date, 1700000000.5);
    EXPECT_EQ(back[0].message, sbcontrol::Field{"Lunch?\nAt 1"});
    EXPECT_FALSE(back[1].title.has_value());
    EXPECT_EQ(back[1].message, sbcontrol::Field{std::string()});
    EXPECT_EQ(back[2].title, sbcontrol::Field{"\x1b[31mred"});
    // Takes out bulletins 1 and 3. The third store then reads only 2, which shows that the removal
    // reached the file and not just memory.
    ASSERT_TRUE(again.removeApp("com.example.mail"));
    BulletinStore third;
    auto left = third.open(path_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, 2);
    ASSERT_TRUE(third.removeAll());
    EXPECT_EQ(file(), "");
}

TEST_F(BulletinStoreTest, DamagedLinesAndALastLineCutShortAreDropped) {
    fs::create_directories(dir_ + "/BulletinBoard");
    std::string good = formatStoredBulletin({7, 5, "a", "t", "m"});
    {
        std::ofstream out(path_, std::ios::binary);
        out << good << "\n"
            << "bulletin x 5 a t m\n"    // not a number
            << "bulletin 8 5 a t\n"      // a field short
            << "bulletin 9 5 a%ZZ t m\n" // bad escape
            << "nonsense\n"
            << good.substr(0, good.size() - 2); // cut short by a power loss
    }
    BulletinStore s;
    auto back = s.open(path_);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].id, 7);
    EXPECT_EQ(file(), good + "\n") << "compacted when read";
}

TEST_F(BulletinStoreTest, RemovalsAndReplacementsSurviveAReopenAndTheJournalIsCompacted) {
    {
        BulletinStore s;
        s.open(path_);
        for (long i = 1; i <= 4; ++i)
            ASSERT_TRUE(s.append({i, static_cast<double>(i), "com.example.mail", "t" + std::to_string(i), "m"}));
        ASSERT_TRUE(s.remove(2));
        ASSERT_TRUE(s.replace(3, "Bank", std::nullopt));
        ASSERT_TRUE(s.replace(2, "gone", "already")) << "a bulletin no longer kept has nothing to record";
        ASSERT_TRUE(s.remove(99));
        EXPECT_EQ(s.count(), 3u);
    }
    // Read back as if SpringBoard had been killed right after the last change.
    BulletinStore again;
    auto back = again.open(path_);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].id, 1);
    EXPECT_EQ(back[1].id, 3);
    EXPECT_EQ(back[1].title, sbcontrol::Field{"Bank"});
    EXPECT_FALSE(back[1].message.has_value());
    EXPECT_EQ(back[2].id, 4);
    EXPECT_EQ(file(),
              formatStoredBulletin(back[0]) + "\n" + formatStoredBulletin(back[1]) + "\n" + formatStoredBulletin(back[2]) + "\n")
        << "the changes are folded into the bulletins when read";

    // Many changes to few bulletins never grow the file past its bound of lines.
    for (size_t i = 0; i < 3 * BulletinStore::kMaxBulletins; ++i) ASSERT_TRUE(again.replace(4, "v" + std::to_string(i), "m"));
    std::string text = file();
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_LE(lines, 2 * BulletinStore::kMaxBulletins);
    BulletinStore third;
    back = third.open(path_);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2].title, sbcontrol::Field{"v" + std::to_string(3 * BulletinStore::kMaxBulletins - 1)});
}

TEST_F(BulletinStoreTest, OnlyTheNewestAreKept) {
    BulletinStore s;
    s.open(path_);
    for (long i = 1; i <= static_cast<long>(2 * BulletinStore::kMaxBulletins + 1); ++i)
        ASSERT_TRUE(s.append({i, 0, "a", "t", "m"}));
    EXPECT_EQ(s.count(), BulletinStore::kMaxBulletins);
    BulletinStore again;
    auto back = again.open(path_);
    ASSERT_EQ(back.size(), BulletinStore::kMaxBulletins);
    EXPECT_EQ(back.back().id, static_cast<long>(2 * BulletinStore::kMaxBulletins + 1));
}

} // namespace
