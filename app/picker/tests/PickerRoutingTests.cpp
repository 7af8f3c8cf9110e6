#include "app/picker/PickerRouting.h"

#include <gtest/gtest.h>

using namespace app;

TEST(PickerRouting, SeguesBindToThePageOnScreen) {
    EXPECT_EQ(pickerKindForSegue("colorPicker"), PickerKind::Color);
    EXPECT_EQ(pickerKindForSegue("textColorPicker"), PickerKind::TextColor);
    for (const char* other : {"", "ColorPicker", "colorPicker ", "photo"})
        EXPECT_EQ(pickerKindForSegue(other), std::nullopt) << other;
    EXPECT_EQ(pickerOwner(Page::Banner), Page::Banner);
    EXPECT_EQ(pickerOwner(Page::Lockscreen), Page::Lockscreen);
    for (Page p : {Page::Main, Page::Notification, Page::AlertSound, Page::FAQ}) EXPECT_EQ(pickerOwner(p), std::nullopt);
}

TEST(PickerRouting, AColorGoesToTheBannerPageFirst) {
    EXPECT_EQ(pickerRecipient(true, false), Page::Banner);
    EXPECT_EQ(pickerRecipient(true, true), Page::Banner);
    EXPECT_EQ(pickerRecipient(false, true), Page::Lockscreen);
    EXPECT_EQ(pickerRecipient(false, false), std::nullopt);

    // One pick of a text colour on the banner page, with the properties as the
    // controller keeps them: the lock-screen page's are never touched.
    struct Holds {
        bool color = false, text = false;
    } banner, lockscreen;
    std::optional<Page> owner = pickerOwner(Page::Banner);
    ASSERT_EQ(owner, Page::Banner);
    (owner == Page::Banner ? banner : lockscreen).text = true;
    std::optional<Page> to = pickerRecipient(banner.text, lockscreen.text);
    EXPECT_EQ(to, Page::Banner);
    banner.text = false;
    EXPECT_FALSE(lockscreen.text || lockscreen.color || banner.color);
    EXPECT_EQ(pickerRecipient(banner.color, lockscreen.color), std::nullopt); // no colour picker is open
}
