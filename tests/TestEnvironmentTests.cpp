// Every test gets the suite's environment from ctest itself, not only from ./test.sh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(TestEnvironment, CtestGivesEveryTestTheSuiteEnvironment) {
    const char* lsan = std::getenv("LSAN_OPTIONS");
    ASSERT_NE(lsan, nullptr);
    EXPECT_NE(std::string(lsan).find("scripts/lsan.supp"), std::string::npos) << lsan;
    const char* audio = std::getenv("PARLUME_NO_AUDIO");
    EXPECT_STREQ(audio ? audio : "", "1");
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    EXPECT_STREQ(driver ? driver : "", "dummy");
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
    EXPECT_EQ(std::getenv("WAYLAND_DISPLAY"), nullptr);
}
