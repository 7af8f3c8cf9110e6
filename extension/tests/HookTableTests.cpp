// The hook table as installed into the stand-in classes, and the built library's
// initialiser installing it on its own when the library is loaded.
#include "ExtensionFixture.h"

#include "extension/BannerHooks.h"
#include "extension/LockScreenHooks.h"
#include "platform/substrate/Substrate.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace {

using namespace testsupport;
using objc::Object;
using objc::SEL;
using objc::Strong;
using parlume::HookKind;

struct ExpectedRow {
    const char* cls;
    const char* sel;
    HookKind kind;
    bool classLevel;
    const char* encoding; // added rows
};

// R rows carry no encoding here but must have a slot for the previous implementation; A rows are
// the reverse, an encoding and no slot.
constexpr HookKind R = HookKind::Replaced;
constexpr HookKind A = HookKind::Added;

// The size comes from the library's own count, so an extra row does not compile, and a forgotten
// one leaves a null class name that fails the string comparison. An encoding gives the return
// type, then the receiver and selector, then the arguments: "@@:@" returns an object and takes
// one, "v@:" returns nothing and takes none.
const ExpectedRow kExpected[parlume::kHookCount] = {
    {"SBBannerContextView", "_layoutBackdropView", R, false, nullptr},
    {"SBBannerContextView", "getDominantColor:", A, false, "@@:@"},
    {"SBBannerContextView", "changeColor", A, false, "v@:"},
    {"SBBannerContextView", "grabColor", A, false, "@@:"},
    {"SBBannerContextView", "grabAlpha", A, false, "@@:"},
    {"SBBannerContextView", "noteDidDismissWithReason:", R, false, nullptr},
    {"SBBannerContextView", "noteWillAppear", R, false, nullptr},
    {"SBBannerContextView", "setBannerContext:withReplaceReason:", R, false, nullptr},
    {"SBDefaultBannerTextView", "grabTextColor", A, false, "@@:"},
    {"SBDefaultBannerTextView", "changeAttributesOf:", A, false, "@@:@"},
    {"SBDefaultBannerTextView", "layoutSubviews", R, false, nullptr},
    {"SBLockScreenNotificationListView", "getDominantColor:", A, false, "@@:@"},
    {"SBLockScreenNotificationListView", "randomColor", A, false, "@@:"},
    {"SBLockScreenNotificationListView", "grabColor", A, false, "@@:"},
    {"SBLockScreenNotificationListView", "grabAlpha", A, false, "@@:"},
    {"SBLockScreenNotificationListView", "tableView:cellForRowAtIndexPath:", R, false, nullptr},
    {"SBLockScreenNotificationListView", "scrollViewDidScroll:", R, false, nullptr},
    {"SBLockScreenNotificationCell", "grabTextColor", A, true, "@@:"},
    {"SBLockScreenNotificationCell", "defaultColorForSecondaryText", R, true, nullptr},
    {"SBLockScreenNotificationCell", "defaultColorForPrimaryText", R, true, nullptr},
    {"_SBFVibrantTableViewHeaderFooterView", "initWithFrame:", R, false, nullptr},
    {"SBNotificationCenterHeaderView", "setHasClearButton:", R, false, nullptr},
    {"SBNotificationCenterHeaderView", "randomColor", A, false, "@@:"},
    {"SBNotificationCenterHeaderView", "layoutSubviews", R, false, nullptr},
    {"SBNotificationCenterHeaderView", "getDominantColor:", A, false, "@@:@"},
    {"SBNotificationCenterHeaderView", "setBackgroundView:", R, false, nullptr},
    {"SBBulletinBannerController", "observer:addBulletin:forFeed:", R, false, nullptr},
    {"SBLockScreenNotificationListController", "observer:addBulletin:forFeed:", R, false, nullptr},
};

// Where a row's method lives: the class, or its metaclass for a class-level row.
objc::Class* homeOf(const parlume::HookRow& row) {
    objc::Class* c = objc::objc_getClass(row.className);
    // A class-level method is stored in the metaclass, which is the class of the class object.
    // Looking such a row up in the class itself would find nothing.
    return row.classLevel ? objc::object_getClass(c) : c;
}

using HookTableTest = ExtensionTest;

// Walks both arrays in step and tallies the two kinds on the way, so the totals are checked apart
// from the single rows.
TEST_F(HookTableTest, TableHoldsTheTwentyEightRowsInInstallationOrder) {
    const auto& table = parlume::hookTable();
    int replacedRows = 0, addedRows = 0;
    for (size_t i = 0; i < parlume::kHookCount; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i + 1 << " " << kExpected[i].cls << " " << kExpected[i].sel);
        EXPECT_STREQ(table[i].className, kExpected[i].cls);
        EXPECT_STREQ(table[i].selector, kExpected[i].sel);
        EXPECT_EQ(table[i].kind, kExpected[i].kind);
        EXPECT_EQ(table[i].classLevel, kExpected[i].classLevel);
        if (kExpected[i].kind == A) {
            ++addedRows;
            EXPECT_STREQ(table[i].encoding, kExpected[i].encoding);
            // The signature kept with a function must be the hash of the encoding text. A function
            // whose parameters change while its row's encoding does not is caught here.
            EXPECT_EQ(table[i].implementation.signature, objc::fnv1a(kExpected[i].encoding));
            // An added method has nothing before it, so there is no slot to fill.
            EXPECT_EQ(table[i].previous, nullptr);
        } else {
            ++replacedRows;
            // This checks that the row names a slot; whether installation filled it is for the
            // next test.
            EXPECT_NE(table[i].previous, nullptr);
        }
    }
    // 15 and 13 make the 28 rows. Switching a row's kind in both tables alike would pass the loop
    // but fail here.
    EXPECT_EQ(replacedRows, 15);
    EXPECT_EQ(addedRows, 13);
}

// Looks at each row from the runtime's side: which function the class itself now holds, and what
// was kept of the one before.
TEST_F(HookTableTest, EveryRowIsInPlaceAfterInstallation) {
    const auto& table = parlume::hookTable();
    // SetUp has installed the table already, so this is a repeat call, and it must still report
    // Installed for every row.
    const auto& outcomes = parlume::installHooks();
    for (size_t i = 0; i < parlume::kHookCount; ++i) {
        const parlume::HookRow& row = table[i];
        SCOPED_TRACE(testing::Message() << "row " << i + 1 << " " << row.className << " " << row.selector);
        EXPECT_EQ(outcomes[i], parlume::RowOutcome::Installed);
        objc::Class* home = homeOf(row);
        SEL sel = objc::sel(row.selector);
        // The class itself answers with the extension's function.
        objc::Method* own = objc::class_getOwnMethod(home, sel);
        // The method is dereferenced below, so a missing one has to end the test here.
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(objc::method_getImplementation(own).fn, row.implementation.fn);
        if (row.kind == HookKind::Replaced) {
            EXPECT_TRUE(*row.previous) << "no previous implementation kept";
            // A slot holding the replacement itself would make the replacement call itself without
            // end when it asks for the stock behaviour. Installing twice carelessly would cause
            // just that.
            EXPECT_NE(row.previous->fn, row.implementation.fn);
        } else {
            EXPECT_STREQ(objc::method_getTypeEncoding(own), row.encoding);
        }
        // Class-level rows answer on the class, not on its instances.
        if (row.classLevel) {
            EXPECT_FALSE(objc::class_respondsToSelector(objc::objc_getClass(row.className), sel));
            EXPECT_TRUE(objc::class_respondsToSelector(home, sel));
        }
    }
    // Installing again changes nothing: the previous slots still hold the stock methods.
    objc::IMP before = parlume::banner::previous().noteWillAppear;
    parlume::installHooks();
    EXPECT_EQ(parlume::banner::previous().noteWillAppear.fn, before.fn);
}

TEST_F(HookTableTest, ReplacementsRunAndPreviousImplementationsGiveStockBehaviour) {
    Strong<SBBannerContextView> banner = objc::make<SBBannerContextView>();
    objc::send(banner, "noteWillAppear"_sel);
    EXPECT_EQ(stock().noteWillAppear, 1); // the replacement called the stock method first
    objc::callImp(parlume::banner::previous().noteWillAppear, banner, "noteWillAppear"_sel);
    EXPECT_EQ(stock().noteWillAppear, 2);
    objc::callImp(parlume::banner::previous().noteDidDismissWithReason, banner, "noteDidDismissWithReason:"_sel, 7L);
    EXPECT_EQ(stock().lastDismissReason, 7);

    // The class-level stock colour is reached through its slot, although the
    // replacement never calls it while the stored text colour parses.
    Object* cellClass = objc::objc_getClass("SBLockScreenNotificationCell");
    auto stockPrimary = objc::callImp<Strong<UIColor>>(parlume::lockscreen::previous().defaultColorForPrimaryText, cellClass,
                                                       "defaultColorForPrimaryText"_sel);
    EXPECT_TRUE(sameColor(stockPrimary, 0.5, 0.5, 0.5));
    auto hooked = objc::send<Strong<UIColor>>(cellClass, "defaultColorForPrimaryText"_sel);
    EXPECT_TRUE(sameColor(hooked, 1, 1, 1));
    EXPECT_EQ(stock().primaryColor, 1);
}

// A class with its own versions of methods the table adds.
class StandInWithOwnMethods : public UIView {
    OBJC_CLASS_DECLARE(StandInWithOwnMethods)
public:
    // The value returned is what later shows that this method, not the extension's, still answers.
    Strong<NSString> grabColor() { return NSString::string("0000ff"); }
};
OBJC_CLASS_DEFINE(StandInWithOwnMethods, UIView)
void StandInWithOwnMethods::registerMethods(objc::ClassBuilder<StandInWithOwnMethods>& b) {
    // Only grabColor is registered. The case of a missing method below relies on noteWillAppear
    // being absent from this class.
    b.method<&StandInWithOwnMethods::grabColor>("grabColor");
}

// Stock methods whose types differ from what the extension's functions take.
class StandInOtherTypes : public UIView {
    OBJC_CLASS_DECLARE(StandInOtherTypes)
public:
    // The selector is the banner's, but the argument is an object where the banner is sent a
    // number.
    void noteDidDismissWithReason(Object* reason) { (void)reason; }
};
OBJC_CLASS_DEFINE(StandInOtherTypes, UIView)
void StandInOtherTypes::registerMethods(objc::ClassBuilder<StandInOtherTypes>& b) {
    b.method<&StandInOtherTypes::noteDidDismissWithReason>("noteDidDismissWithReason:");
}

TEST_F(HookTableTest, RowsThatCannotGoInAreSkippedAndLeaveTheClassAlone) {
    using parlume::RowOutcome;
    const auto& table = parlume::hookTable();
    auto rowFor = [&](const char* cls, const char* sel) {
        for (parlume::HookRow row : table)
            if (std::strcmp(row.className, cls) == 0 && std::strcmp(row.selector, sel) == 0) return row;
        ADD_FAILURE() << "no row " << cls << " " << sel;
        return parlume::HookRow{};
    };
    objc::IMP slot;

    parlume::HookRow grab = rowFor("SBBannerContextView", "grabColor");
    grab.className = "StandInWithOwnMethods";
    EXPECT_EQ(parlume::installRow(grab), RowOutcome::AlreadyImplemented);
    Strong<StandInWithOwnMethods> own = objc::make<StandInWithOwnMethods>();
    EXPECT_EQ(objc::send<Strong<NSString>>(own, "grabColor"_sel)->str(), "0000ff");

    parlume::HookRow missing = rowFor("SBBannerContextView", "noteWillAppear");
    missing.className = "SBClassThatThisSpringBoardLacks";
    missing.previous = &slot;
    EXPECT_EQ(parlume::installRow(missing), RowOutcome::ClassMissing);

    parlume::HookRow noMethod = rowFor("SBBannerContextView", "noteWillAppear");
    noMethod.className = "StandInWithOwnMethods";
    noMethod.previous = &slot;
    EXPECT_EQ(parlume::installRow(noMethod), RowOutcome::MethodMissing);
    EXPECT_FALSE(objc::class_respondsToSelector(objc::objc_getClass("StandInWithOwnMethods"), "noteWillAppear"_sel));

    parlume::HookRow otherTypes = rowFor("SBBannerContextView", "noteDidDismissWithReason:");
    otherTypes.className = "StandInOtherTypes";
    otherTypes.previous = &slot;
    EXPECT_EQ(parlume::installRow(otherTypes), RowOutcome::TypeMismatch);
    EXPECT_FALSE(slot);
    Strong<StandInOtherTypes> other = objc::make<StandInOtherTypes>();
    objc::send(other, "noteDidDismissWithReason:"_sel, static_cast<Object*>(nullptr)); // still the stock method
}

// The built library, loaded into a process that has SpringBoard's classes but no
// hooks yet, installs the table from its initialiser.
TEST(ExtensionLibrary, LoadingTheLibraryInstallsTheTable) {
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_EXIT(
        {
            auto own = [](const char* cls, const char* sel, bool classLevel = false) {
                objc::Class* c = objc::objc_getClass(cls);
                if (classLevel) c = objc::object_getClass(c);
                return objc::class_getOwnMethod(c, objc::sel(sel));
            };
            objc::Method* willAppear = own("SBBannerContextView", "noteWillAppear");
            void (*stockFn)() = objc::method_getImplementation(willAppear).fn;
            bool addedBefore = own("SBBannerContextView", "grabColor") != nullptr;
            void* lib = dlopen(PARLUME_BUILD_DIR "/lib/ParlumePro.dylib", RTLD_NOW | RTLD_LOCAL);
            if (!lib) {
                std::fprintf(stderr, "dlopen: %s\n", dlerror());
                std::_Exit(2);
            }
            bool replaced = objc::method_getImplementation(willAppear).fn != stockFn;
            bool added = own("SBBannerContextView", "grabColor") && own("SBNotificationCenterHeaderView", "randomColor") &&
                         own("SBLockScreenNotificationCell", "grabTextColor", true) &&
                         !own("SBLockScreenNotificationCell", "grabTextColor");
            std::_Exit(!addedBefore && replaced && added ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
