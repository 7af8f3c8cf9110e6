#include "notificationView.h"

#include "platform/graphics/UIColor.h"

void notificationView::registerMethods(objc::ClassBuilder<notificationView>& b) {
    b.method<&notificationView::loadingStage>("loadingStage");
    b.method<&notificationView::darkBGColor>("darkBGColor");
}
OBJC_CLASS_DEFINE(notificationView, UIView)

void notificationView::loadingStage() {}

objc::Strong<UIColor> notificationView::darkBGColor() { return UIColor::colorWithRed(0, 0, 0, 0.2); }
