#include "alertSoundView.h"

#include "platform/graphics/UIColor.h"

void alertSoundView::registerMethods(objc::ClassBuilder<alertSoundView>& b) {
    b.method<&alertSoundView::loadingStage>("loadingStage");
    b.method<&alertSoundView::darkBGColor>("darkBGColor");
}
OBJC_CLASS_DEFINE(alertSoundView, UIView)

void alertSoundView::loadingStage() {}

objc::Strong<UIColor> alertSoundView::darkBGColor() { return UIColor::colorWithRed(0, 0, 0, 0.2); }
