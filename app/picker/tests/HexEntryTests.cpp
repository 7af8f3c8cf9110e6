#include "app/picker/HexEntry.h"

#include <gtest/gtest.h>

using app::HexEntry;
using store::Rgb8;

TEST(HexEntry, SevenCharactersOfWhichTheLastSixAreDigits) {
    const Rgb8 turquoise{0x1a, 0xbc, 0x9c};
    const struct {
        const char* typed;
        std::optional<std::string> field;
        std::optional<Rgb8> color;
    } cases[] = {
        {"#1ABC9C", "1ABC9C", turquoise},
        {"#1abc9c", "1abc9c", turquoise},
        {"x1abc9c", "1abc9c", turquoise}, // the first character is never looked at
        {"\xc3\xa9"
         "1abc9c",
         "1abc9c", turquoise},                  // one UTF-16 unit, whatever it is
        {"1abc9c", std::nullopt, std::nullopt}, // six: too short
        {"", std::nullopt, std::nullopt},
        {"#1abc9c0", std::nullopt, std::nullopt}, // eight
        {"#1abc9g", "1abc9g", std::nullopt},
        {"# 1abc9", " 1abc9", std::nullopt},
        {"#12-456", "12-456", std::nullopt},
        {"#00000\xc3\xa9", "00000\xc3\xa9", std::nullopt},
        // A character outside the basic plane is two units: dropping the first
        // leaves half of it in front of five digits, which is no digit.
        {"\xf0\x9f\x98\x80"
         "12345",
         "12345", std::nullopt},
    };
    for (const auto& c : cases) {
        HexEntry e = HexEntry::validate(c.typed);
        EXPECT_EQ(e.fieldText, c.field) << c.typed;
        EXPECT_EQ(e.color, c.color) << c.typed;
    }
}
