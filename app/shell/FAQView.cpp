#include "FAQView.h"

#include "platform/graphics/UIColor.h"

void FAQView::registerMethods(objc::ClassBuilder<FAQView>& b) {
    b.method<&FAQView::loadingStage>("loadingStage");
    b.method<&FAQView::darkBGColor>("darkBGColor");
}
OBJC_CLASS_DEFINE(FAQView, UIView)

void FAQView::loadingStage() {}

objc::Strong<UIColor> FAQView::darkBGColor() { return UIColor::colorWithRed(0, 0, 0, 0.2); }
