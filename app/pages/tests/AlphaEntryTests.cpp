#include "app/pages/AlphaEntry.h"

#include <gtest/gtest.h>

#include <cmath>

using app::AlphaEntry;
using V = AlphaEntry::Verdict;

TEST(AlphaEntry, EveryRowOfTheTable) {
    const struct {
        const char* typed;
        V verdict;
        float value;
    } cases[] = {
        {"0", V::Accepted, 0},          {"0.0", V::Accepted, 0},
        {".0", V::Accepted, 0},         {"00", V::NotNumeric, 0},
        {"0.00", V::NotNumeric, 0},     {"-0", V::NotNumeric, 0},
        {"", V::NotNumeric, 0},         {"abc", V::NotNumeric, 0},
        {" 0", V::NotNumeric, 0},       {"0.0 ", V::NotNumeric, 0},
        {"0x", V::NotNumeric, 0},       {"1", V::Accepted, 1},
        {"1.0", V::Accepted, 1},        {"0.5abc", V::Accepted, 0.5f},
        {" 0.25", V::Accepted, 0.25f},  {"1e0", V::Accepted, 1},
        {"5e-1", V::Accepted, 0.5f},    {"+.75", V::Accepted, 0.75f},
        {"1.01", V::OutOfRange, 1.01f}, {"2", V::OutOfRange, 2},
        {"-0.5", V::OutOfRange, -0.5f}, {"1e40", V::OutOfRange, HUGE_VALF},
    };
    for (const auto& c : cases) {
        AlphaEntry e = AlphaEntry::validate(c.typed);
        EXPECT_EQ(e.verdict, c.verdict) << '"' << c.typed << '"';
        EXPECT_EQ(e.value, c.value) << '"' << c.typed << '"';
    }
}

#include "PagesFixture.h"

namespace {
using AlphaSaveTest = pagestest::PagesTest;
}

TEST_F(AlphaSaveTest, TheTextIsStoredExactlyAsTyped) {
    const app::PageProfile& p = app::lockscreenProfile();
    AlphaEntry::Saved s = AlphaEntry::save(store_, p, " 0.50xy");
    EXPECT_EQ(s.entry.verdict, V::Accepted);
    EXPECT_TRUE(s.written);
    EXPECT_EQ(contents(p.alpha), " 0.50xy");
    EXPECT_FALSE(present(app::bannerProfile().alpha));
    for (const char* rejected : {"00", "2", ""}) {
        s = AlphaEntry::save(store_, p, rejected);
        EXPECT_FALSE(s.written) << rejected;
        EXPECT_EQ(contents(p.alpha), " 0.50xy");
    }
    // A megabyte typed is a number from 0 to 1 all the same, but more than the reader
    // reads: refused (the saving alert), the stored value kept.
    s = AlphaEntry::save(store_, p, "0." + std::string(1 << 20, '5'));
    EXPECT_EQ(s.entry.verdict, V::Accepted);
    EXPECT_FALSE(s.written);
    EXPECT_EQ(contents(p.alpha), " 0.50xy");
    removeFolder();
    s = AlphaEntry::save(store_, p, "0.3");
    EXPECT_EQ(s.entry.verdict, V::Accepted);
    EXPECT_FALSE(s.written); // the saving alert; preview and title keep the old value
}
