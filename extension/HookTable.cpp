#include "extension/HookTable.h"

#include "extension/BannerHooks.h"
#include "extension/LockScreenHooks.h"
#include "extension/NotificationCenterHooks.h"
#include "extension/SpeechHooks.h"
#include "platform/substrate/Substrate.h"

#include <mutex>

namespace parlume {

namespace {

// Runtime type encodings: the result comes first, then self and the selector, then the arguments.
// "@@:@" therefore returns an object and takes one object, "@@:" returns an object and takes
// nothing, and "v@:" returns nothing.
constexpr const char* kObjectWithObject = "@@:@";
constexpr const char* kObject = "@@:";
constexpr const char* kVoid = "v@:";

// Carries no encoding because the existing method already has its types; installRow compares those
// with the function's.
HookRow replaced(const char* cls, const char* sel, objc::IMP imp, objc::IMP* previous, bool classLevel = false) {
    return {cls, sel, HookKind::Replaced, classLevel, imp, nullptr, previous};
}
// Has no previous slot, as there is nothing to call through to. The encoding must describe the
// function correctly, since installRow does not compare the two for added rows.
HookRow added(const char* cls, const char* sel, objc::IMP imp, const char* encoding, bool classLevel = false) {
    return {cls, sel, HookKind::Added, classLevel, imp, encoding, nullptr};
}

std::array<HookRow, kHookCount> makeTable() {
    namespace b = banner;
    namespace l = lockscreen;
    namespace n = notificationcenter;
    using objc::imp;
    constexpr const char* kBanner = "SBBannerContextView";
    constexpr const char* kBannerText = "SBDefaultBannerTextView";
    constexpr const char* kList = "SBLockScreenNotificationListView";
    constexpr const char* kCell = "SBLockScreenNotificationCell";
    constexpr const char* kVibrant = "_SBFVibrantTableViewHeaderFooterView";
    constexpr const char* kHeader = "SBNotificationCenterHeaderView";
    return {{
        replaced(kBanner, "_layoutBackdropView", imp(&b::_layoutBackdropView), &b::previous()._layoutBackdropView),
        added(kBanner, "getDominantColor:", imp(&b::getDominantColor), kObjectWithObject),
        added(kBanner, "changeColor", imp(&b::changeColor), kVoid),
        added(kBanner, "grabColor", imp(&b::grabColor), kObject),
        added(kBanner, "grabAlpha", imp(&b::grabAlpha), kObject),
        replaced(kBanner, "noteDidDismissWithReason:", imp(&b::noteDidDismissWithReason),
                 &b::previous().noteDidDismissWithReason),
        replaced(kBanner, "noteWillAppear", imp(&b::noteWillAppear), &b::previous().noteWillAppear),
        replaced(kBanner, "setBannerContext:withReplaceReason:", imp(&b::setBannerContextWithReplaceReason),
                 &b::previous().setBannerContextWithReplaceReason),
        added(kBannerText, "grabTextColor", imp(&b::grabTextColor), kObject),
        added(kBannerText, "changeAttributesOf:", imp(&b::changeAttributesOf), kObjectWithObject),
        replaced(kBannerText, "layoutSubviews", imp(&b::layoutSubviews), &b::previous().layoutSubviews),
        added(kList, "getDominantColor:", imp(&l::getDominantColor), kObjectWithObject),
        added(kList, "randomColor", imp(&l::randomColor), kObject),
        added(kList, "grabColor", imp(&l::grabColor), kObject),
        added(kList, "grabAlpha", imp(&l::grabAlpha), kObject),
        replaced(kList, "tableView:cellForRowAtIndexPath:", imp(&l::tableViewCellForRowAtIndexPath),
                 &l::previous().tableViewCellForRowAtIndexPath),
        replaced(kList, "scrollViewDidScroll:", imp(&l::scrollViewDidScroll), &l::previous().scrollViewDidScroll),
        added(kCell, "grabTextColor", imp(&l::grabTextColor), kObject, true),
        replaced(kCell, "defaultColorForSecondaryText", imp(&l::defaultColorForSecondaryText),
                 &l::previous().defaultColorForSecondaryText, true),
        replaced(kCell, "defaultColorForPrimaryText", imp(&l::defaultColorForPrimaryText),
                 &l::previous().defaultColorForPrimaryText, true),
        replaced(kVibrant, "initWithFrame:", imp(&n::initWithFrame), &n::previous().initWithFrame),
        replaced(kHeader, "setHasClearButton:", imp(&n::setHasClearButton), &n::previous().setHasClearButton),
        added(kHeader, "randomColor", imp(&n::randomColor), kObject),
        replaced(kHeader, "layoutSubviews", imp(&n::layoutSubviews), &n::previous().layoutSubviews),
        added(kHeader, "getDominantColor:", imp(&n::getDominantColor), kObjectWithObject),
        replaced(kHeader, "setBackgroundView:", imp(&n::setBackgroundView), &n::previous().setBackgroundView),
        replaced("SBBulletinBannerController", "observer:addBulletin:forFeed:", imp(&speech::bannerObserverAddBulletinForFeed),
                 &speech::previous().bannerObserverAddBulletinForFeed),
        replaced("SBLockScreenNotificationListController", "observer:addBulletin:forFeed:",
                 imp(&speech::listObserverAddBulletinForFeed), &speech::previous().listObserverAddBulletinForFeed),
    }};
}

} // namespace

RowOutcome installRow(const HookRow& row) {
    objc::Class* cls = objc::objc_getClass(row.className);
    if (!cls) return RowOutcome::ClassMissing;
    // The class of a class object is its metaclass, which is where class-level methods are kept.
    // Without this step the row would act on instances.
    if (row.classLevel) cls = objc::object_getClass(cls);
    objc::SEL sel = objc::sel_registerName(row.selector);
    // Adding fails only when the class itself implements the selector. An inherited method does
    // not count and is overridden.
    if (row.kind == HookKind::Added)
        return objc::class_addMethod(cls, sel, row.implementation, row.encoding) ? RowOutcome::Installed
                                                                                 : RowOutcome::AlreadyImplemented;
    const objc::Method* method = objc::class_lookupMethod(cls, sel);
    if (!method) return RowOutcome::MethodMissing;
    // The runtime stops the process when a hook's types differ from the method's.
    if (method->signature != row.implementation.signature) return RowOutcome::TypeMismatch;
    // Reached only once the types agree. The earlier implementation is written through
    // row.previous, so the hook can pass calls on to it.
    MSHookMessageEx(cls, sel, row.implementation, row.previous);
    return RowOutcome::Installed;
}

const std::array<HookRow, kHookCount>& hookTable() {
    // Built on first use, and thread-safe as a local static. Asking for the table installs
    // nothing.
    static const std::array<HookRow, kHookCount> table = makeTable();
    return table;
}

const std::array<RowOutcome, kHookCount>& installHooks() {
    // Zero-filled entries would read as Installed, the first enumerator, but callers get the array
    // only after call_once has returned and every entry has been written.
    static std::array<RowOutcome, kHookCount> outcomes{};
    static std::once_flag once;
    // Concurrent callers wait here for the first to finish. Running the rows twice would hook the
    // hooks themselves: a previous slot would then hold the extension's own function, which would
    // call itself without end.
    std::call_once(once, [] {
        const std::array<HookRow, kHookCount>& table = hookTable();
        for (size_t i = 0; i < kHookCount; ++i) outcomes[i] = installRow(table[i]);
    });
    return outcomes;
}

} // namespace parlume
