#include "UIScreen.h"

using objc::Strong;

void UIScreen::registerMethods(objc::ClassBuilder<UIScreen>& b) {
    b.method<&UIScreen::bounds>("bounds");
    b.method<&UIScreen::scale>("scale");
    b.classMethod(
        "mainScreen", +[](objc::Object*, objc::SEL) { return Strong<objc::Object>(UIScreen::mainScreen()); });
}
OBJC_CLASS_DEFINE(UIScreen, objc::NSObject)

Strong<UIScreen> UIScreen::mainScreen() {
    static UIScreen* const screen = objc::make<UIScreen>().leak(); // lives as long as the process
    return Strong<UIScreen>(screen);
}

CGRect UIScreen::bounds() { return {{0, 0}, {320, 568}}; }
double UIScreen::scale() { return 2; }
