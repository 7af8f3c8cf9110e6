#include "mainView.h"

#include "platform/graphics/UIColor.h"

void mainView::registerMethods(objc::ClassBuilder<mainView>& b) {
    b.method<&mainView::loadingStage>("loadingStage");
    b.method<&mainView::darkBGColor>("darkBGColor");
}
OBJC_CLASS_DEFINE(mainView, UIView)

void mainView::loadingStage() {}

objc::Strong<UIColor> mainView::darkBGColor() { return UIColor::colorWithRed(0, 0, 0, 0.2); }
