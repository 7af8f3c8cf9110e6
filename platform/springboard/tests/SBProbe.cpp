// A test extension: hooks every method that SpringBoard's notification classes let
// extensions replace, calls the previous implementation and appends one line per call
// ("Class selector details") to the device's /var/log/probe.log; bulletin arrivals
// are written on entry, so that what they cause follows them.
#include "platform/foundation/Device.h"
#include "platform/foundation/NSAttributedString.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/Geometry.h"
#include "platform/substrate/Substrate.h"
#include "platform/uikit/NSIndexPath.h"

#include <unistd.h>

#include <cstdio>
#include <string>

using objc::operator""_sel;

using objc::Object;
using objc::SEL;
using objc::Strong;

namespace {

// Opens, appends and closes on each call, so a line is in the file by the time this returns and
// stays there if the process dies later. If the file cannot be opened, the line is dropped and the
// calling hook carries on.
void logLine(const std::string& line) {
    static const std::string path = device::path("/var/log/probe.log");
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

// Asks the object itself, so an instance of a subclass appears under the subclass's name, which
// can differ from the class written at the start of the log line.
std::string className(const Object* o) { return o ? objc::class_getName(objc::object_getClass(o)) : "nil"; }

// The quotes tell an empty string, logged as "", from a missing one, logged as a bare nil.
std::string text(const Strong<NSString>& s) { return s ? "\"" + s->str() + "\"" : "nil"; }

// What an object answers to a message, as its class name ("nil" for nothing).
std::string answer(Object* o, const char* sel) {
    // "none" means the message was not sent, because there is no object or it lacks the method;
    // "nil" means it was sent and returned nothing.
    if (!o || !objc::respondsToSelector(o, objc::sel(sel))) return "none";
    return className(objc::send<Strong<Object>>(o, objc::sel(sel)).get());
}

// Sends its three getters without the check that answer makes, so a non-null b must implement
// section, title and message.
std::string bulletinSummary(Object* b) {
    if (!b) return "bulletin=nil";
    auto s = objc::send<Strong<NSString>>(b, "section"_sel);
    auto t = objc::send<Strong<NSString>>(b, "title"_sel);
    auto m = objc::send<Strong<NSString>>(b, "message"_sel);
    return "bulletin=" + className(b) + " section=" + text(s) + " title=" + text(t) + " message=" + text(m);
}

objc::IMP o_noteWillAppear, o_setBannerContext, o_layoutBackdrop, o_noteDidDismiss, o_textLayout, o_cellForRow, o_didScroll,
    o_primary, o_secondary, o_vibrantInit, o_setHasClear, o_headerLayout, o_setBackground, o_bannerAdd, o_listAdd;

void noteWillAppear(Object* self, SEL sel) {
    // With the previous implementation run first, lines from any hooked methods it calls land
    // above this one.
    objc::callImp(o_noteWillAppear, self, sel);
    logLine("SBBannerContextView noteWillAppear self=" + className(self));
}

void setBannerContext(Object* self, SEL sel, Object* context, long reason) {
    objc::callImp(o_setBannerContext, self, sel, context, reason);
    auto item = respondsToSelector(context, "item"_sel) ? objc::send<Strong<Object>>(context, "item"_sel) : nullptr;
    logLine("SBBannerContextView setBannerContext:withReplaceReason: context=" + className(context) +
            " item=" + className(item.get()) + " icon=" + answer(item.get(), "iconImage") + " reason=" + std::to_string(reason));
}

void layoutBackdrop(Object* self, SEL sel) {
    objc::callImp(o_layoutBackdrop, self, sel);
    logLine("SBBannerContextView _layoutBackdropView backdrop=" + className(objc::object_getIvarObject(self, "_backdrop").get()));
}

void noteDidDismiss(Object* self, SEL sel, long reason) {
    objc::callImp(o_noteDidDismiss, self, sel, reason);
    logLine("SBBannerContextView noteDidDismissWithReason: reason=" + std::to_string(reason));
}

void textLayout(Object* self, SEL sel) {
    objc::callImp(o_textLayout, self, sel);
    auto primary = objc::cast<NSAttributedString>(objc::object_getIvarObject(self, "_primaryTextAttributedString"));
    auto secondary = objc::cast<NSAttributedString>(objc::object_getIvarObject(self, "_secondaryTextAttributedString"));
    // Logged by class only, which is enough to tell set from unset, so it needs no cast to reach
    // its text.
    auto alternate = objc::object_getIvarObject(self, "_alternateSecondaryTextAttributedString");
    logLine("SBDefaultBannerTextView layoutSubviews primary=" + (primary ? "\"" + primary->string() + "\"" : std::string("nil")) +
            " secondary=" + (secondary ? "\"" + secondary->string() + "\"" : std::string("nil")) + " alternate=" +
            className(alternate.get()) + " date=" + className(objc::object_getIvarObject(self, "_relevanceDateLabel").get()));
}

Strong<Object> cellForRow(Object* self, SEL sel, Object* table, Object* indexPath) {
    Strong<Object> cell = objc::callImp<Strong<Object>>(o_cellForRow, self, sel, table, indexPath);
    auto model = objc::send<Strong<Object>>(self, "model"_sel);
    auto item = objc::send<Strong<Object>>(model, "listItemAtIndexPath:"_sel, indexPath);
    auto path = objc::cast<NSIndexPath>(indexPath);
    logLine("SBLockScreenNotificationListView tableView:cellForRowAtIndexPath: table=" + className(table) +
            " row=" + std::to_string(path ? path->row() : -1) + " cell=" + className(cell.get()) + " content=" +
            answer(cell.get(), "contentView") + " item=" + className(item.get()) + " icon=" + answer(item.get(), "iconImage"));
    return cell;
}

void didScroll(Object* self, SEL sel, Object* scrollView) {
    objc::callImp(o_didScroll, self, sel, scrollView);
    logLine("SBLockScreenNotificationListView scrollViewDidScroll: scrollView=" + className(scrollView));
}

Strong<Object> primaryColor(Object* self, SEL sel) {
    Strong<Object> c = objc::callImp<Strong<Object>>(o_primary, self, sel);
    logLine("SBLockScreenNotificationCell defaultColorForPrimaryText receiver=" + className(self) +
            " result=" + className(c.get()));
    return c;
}

Strong<Object> secondaryColor(Object* self, SEL sel) {
    Strong<Object> c = objc::callImp<Strong<Object>>(o_secondary, self, sel);
    logLine("SBLockScreenNotificationCell defaultColorForSecondaryText receiver=" + className(self) +
            " result=" + className(c.get()));
    return c;
}

Strong<Object> vibrantInit(Object* self, SEL sel, CGRect frame) {
    Strong<Object> r = objc::callImp<Strong<Object>>(o_vibrantInit, self, sel, frame);
    logLine("_SBFVibrantTableViewHeaderFooterView initWithFrame: self=" + className(self) +
            " backdrop=" + className(objc::object_getIvarObject(r.get(), "_backdrop").get()) +
            " height=" + std::to_string(static_cast<int>(frame.size.height)));
    return r;
}

void setHasClear(Object* self, SEL sel, bool has) {
    objc::callImp(o_setHasClear, self, sel, has);
    logLine(std::string("SBNotificationCenterHeaderView setHasClearButton: flag=") + (has ? "1" : "0"));
}

void headerLayout(Object* self, SEL sel) {
    objc::callImp(o_headerLayout, self, sel);
    auto icon = objc::object_getIvarObject(self, "_iconImageView");
    logLine("SBNotificationCenterHeaderView layoutSubviews icon=" + className(icon.get()) +
            " image=" + answer(icon.get(), "image"));
}

void setBackground(Object* self, SEL sel, Object* view) {
    objc::callImp(o_setBackground, self, sel, view);
    logLine("SBNotificationCenterHeaderView setBackgroundView: view=" + className(view));
}

void bannerAdd(Object* self, SEL sel, Object* observer, Object* bulletin, Object* feed) {
    // The bulletin is summarised before the controller handles it, so the line shows it as it
    // arrived.
    logLine("SBBulletinBannerController observer:addBulletin:forFeed: observer=" + className(observer) + " " +
            bulletinSummary(bulletin) + " feed=" + className(feed));
    objc::callImp(o_bannerAdd, self, sel, observer, bulletin, feed);
}

// Takes the same selector as bannerAdd on another class; a bulletin delivered to both gives two
// lines, told apart by the class name in front.
void listAdd(Object* self, SEL sel, Object* observer, Object* bulletin, Object* feed) {
    logLine("SBLockScreenNotificationListController observer:addBulletin:forFeed: observer=" + className(observer) + " " +
            bulletinSummary(bulletin) + " feed=" + className(feed));
    objc::callImp(o_listAdd, self, sel, observer, bulletin, feed);
}

template <class F>
void hook(const char* cls, const char* sel, F fn, objc::IMP* orig, bool classLevel = false) {
    objc::Class* c = objc::objc_getClass(cls);
    if (c && classLevel) c = c->isa;
    if (!c) {
        logLine(std::string("missing class ") + cls);
        return;
    }
    MSHookMessageEx(c, objc::sel(sel), objc::imp(fn), orig);
    if (!*orig) logLine(std::string("missing method ") + cls + " " + sel);
}

// Runs while the library is being loaded, before dlopen returns. Each class is looked up by name
// once, with no retry, so it must already be registered by then. The log is appended to across
// runs, and the pid line marks where a new one begins.
__attribute__((constructor)) void install() {
    logLine("SBProbe loaded pid=" + std::to_string(getpid()));
    hook("SBBannerContextView", "noteWillAppear", &noteWillAppear, &o_noteWillAppear);
    hook("SBBannerContextView", "setBannerContext:withReplaceReason:", &setBannerContext, &o_setBannerContext);
    hook("SBBannerContextView", "_layoutBackdropView", &layoutBackdrop, &o_layoutBackdrop);
    hook("SBBannerContextView", "noteDidDismissWithReason:", &noteDidDismiss, &o_noteDidDismiss);
    hook("SBDefaultBannerTextView", "layoutSubviews", &textLayout, &o_textLayout);
    hook("SBLockScreenNotificationListView", "tableView:cellForRowAtIndexPath:", &cellForRow, &o_cellForRow);
    hook("SBLockScreenNotificationListView", "scrollViewDidScroll:", &didScroll, &o_didScroll);
    hook("SBLockScreenNotificationCell", "defaultColorForPrimaryText", &primaryColor, &o_primary, true);
    hook("SBLockScreenNotificationCell", "defaultColorForSecondaryText", &secondaryColor, &o_secondary, true);
    hook("_SBFVibrantTableViewHeaderFooterView", "initWithFrame:", &vibrantInit, &o_vibrantInit);
    hook("SBNotificationCenterHeaderView", "setHasClearButton:", &setHasClear, &o_setHasClear);
    hook("SBNotificationCenterHeaderView", "layoutSubviews", &headerLayout, &o_headerLayout);
    hook("SBNotificationCenterHeaderView", "setBackgroundView:", &setBackground, &o_setBackground);
    hook("SBBulletinBannerController", "observer:addBulletin:forFeed:", &bannerAdd, &o_bannerAdd);
    hook("SBLockScreenNotificationListController", "observer:addBulletin:forFeed:", &listAdd, &o_listAdd);
}

} // namespace
