// The locale the app starts with, so that the English string table is found.
#include "app/shell/LaunchLocale.h"

#include <gtest/gtest.h>

using namespace app;

TEST(LaunchLocale, PlainCLocalesSwitchAndEnglishEndsTheLanguageList) {
    for (const char* ignores : {"", "C", "POSIX"}) EXPECT_TRUE(localeIgnoresLanguageList(ignores)) << ignores;
    for (const char* real : {"C.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8"}) EXPECT_FALSE(localeIgnoresLanguageList(real)) << real;

    const struct {
        const char* current;
        const char* want;
    } cases[] = {
        {"", "en"},
        {"en", "en"},
        {"de", "de:en"},
        {"fr:de", "fr:de:en"},
        {"en_GB", "en_GB"},
        {"de:en:fr", "de:en:fr"},
        {"german", "german:en"},
        {"eno", "eno:en"},
    };
    for (const auto& c : cases) EXPECT_EQ(launchLanguages(c.current), c.want) << c.current;
}
