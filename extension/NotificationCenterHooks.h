#pragma once
// Notification Centre styling: the stock backdrop of vibrant header and footer
// views, and the coloured, blurred backgrounds of the section headers.
#include "platform/graphics/Geometry.h"
#include "platform/objc/Runtime.h"

namespace parlume::notificationcenter {

// ---- _SBFVibrantTableViewHeaderFooterView ----
objc::Strong<objc::Object> initWithFrame(objc::Object* self, objc::SEL cmd, CGRect frame);

// ---- SBNotificationCenterHeaderView ----
void setHasClearButton(objc::Object* self, objc::SEL cmd, bool hasClearButton);
objc::Strong<objc::Object> randomColor(objc::Object* self, objc::SEL cmd);
void layoutSubviews(objc::Object* self, objc::SEL cmd);
objc::Strong<objc::Object> getDominantColor(objc::Object* self, objc::SEL cmd, objc::Object* image);
void setBackgroundView(objc::Object* self, objc::SEL cmd, objc::Object* backgroundView);

struct Previous {
    objc::IMP initWithFrame;
    objc::IMP setHasClearButton;
    objc::IMP layoutSubviews;
    objc::IMP setBackgroundView; // given the offered view when no background is built
};
Previous& previous();

// The fixed look of a header background.
inline constexpr double kColorViewAlpha = 0.4;
inline constexpr CGSize kGlowOffset{0, 5};
inline constexpr float kGlowOpacity = 1.0f;
inline constexpr double kGlowRadius = 10.0;
inline constexpr long kBlurStyle = 1; // light

} // namespace parlume::notificationcentre
