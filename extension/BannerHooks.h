#pragma once
// Banner styling: the hooks on SBBannerContextView (the banner) and
// SBDefaultBannerTextView (its texts). Each is a decision over the preference
// store followed by the view operations it asks for.
#include "platform/objc/Runtime.h"

namespace parlume::banner {

// ---- SBBannerContextView ----
void _layoutBackdropView(objc::Object* self, objc::SEL cmd);
objc::Strong<objc::Object> getDominantColor(objc::Object* self, objc::SEL cmd, objc::Object* image);
void changeColor(objc::Object* self, objc::SEL cmd);
objc::Strong<objc::Object> grabColor(objc::Object* self, objc::SEL cmd);
objc::Strong<objc::Object> grabAlpha(objc::Object* self, objc::SEL cmd);
void noteDidDismissWithReason(objc::Object* self, objc::SEL cmd, long reason);
void noteWillAppear(objc::Object* self, objc::SEL cmd);
void setBannerContextWithReplaceReason(objc::Object* self, objc::SEL cmd, objc::Object* context, long reason);

// ---- SBDefaultBannerTextView ----
objc::Strong<objc::Object> grabTextColor(objc::Object* self, objc::SEL cmd);
objc::Strong<objc::Object> changeAttributesOf(objc::Object* self, objc::SEL cmd, objc::Object* text);
void layoutSubviews(objc::Object* self, objc::SEL cmd);

// The implementations the replaced methods had before.
struct Previous {
    objc::IMP _layoutBackdropView;
    objc::IMP noteDidDismissWithReason;
    objc::IMP noteWillAppear;
    objc::IMP setBannerContextWithReplaceReason;
    objc::IMP layoutSubviews; // SBDefaultBannerTextView's
};
Previous& previous();

// Interval of the unicorn timer, seconds.
inline constexpr double kUnicornInterval = 0.1;

} // namespace parlume::banner
