#include "UIImagePickerController.h"

#include "platform/foundation/NSDictionary.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/PhotoLibrary.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/_UIImagePickerView.h"

#include <cstdio>

using objc::Object;
using objc::Strong;
using objc::operator""_sel;

void UIImagePickerController::registerMethods(objc::ClassBuilder<UIImagePickerController>& b) {
    b.classMethod(
        "isSourceTypeAvailable:", +[](Object*, objc::SEL, long type) { return isSourceTypeAvailable(type); });
    b.method<&UIImagePickerController::sourceType>("sourceType");
    b.method<&UIImagePickerController::setSourceType>("setSourceType:");
    b.method<&UIImagePickerController::delegate>("delegate");
    b.method<&UIImagePickerController::setDelegate>("setDelegate:");
    b.method<&UIImagePickerController::loadView>("loadView");
}
OBJC_CLASS_DEFINE(UIImagePickerController, UIViewController)

UIImagePickerController::UIImagePickerController() = default;
UIImagePickerController::~UIImagePickerController() = default;

bool UIImagePickerController::isSourceTypeAvailable(long sourceType) {
    switch (sourceType) {
    case UIImagePickerControllerSourceTypePhotoLibrary:
    case UIImagePickerControllerSourceTypeSavedPhotosAlbum:
        return photolibrary::isAvailable();
    default:
        return false;
    }
}

long UIImagePickerController::sourceType() { return sourceType_; }
void UIImagePickerController::setSourceType(long sourceType) {
    // Setting the current type again skips the availability check, so repeating the default prints
    // no message even when the library is missing.
    if (sourceType == sourceType_) return;
    if (!isSourceTypeAvailable(sourceType)) {
        std::fprintf(stderr, "UIImagePickerController: source type %ld is not available\n", sourceType);
        return;
    }
    sourceType_ = sourceType;
}

Strong<Object> UIImagePickerController::delegate() { return delegate_.lock(); }
void UIImagePickerController::setDelegate(Object* delegate) { delegate_.reset(delegate); }

_UIImagePickerView* UIImagePickerController::pickerView() { return objc::cast<_UIImagePickerView>(viewIfLoaded().get()); }

void UIImagePickerController::loadView() {
    auto view = UIView::create<_UIImagePickerView>(UIScreen::mainScreen()->bounds());
    objc::Weak<UIImagePickerController> weakSelf(this);
    view->setPickHandler([weakSelf](UIImage* image, const std::string&) {
        if (auto self = weakSelf.lock()) self->picked(image);
    });
    view->setCancelHandler([weakSelf] {
        if (auto self = weakSelf.lock()) self->cancelled();
    });
    setView(view);
    view->loadLibrary();
}

void UIImagePickerController::picked(UIImage* image) {
    // The delegate may drop its last reference to the picker inside the callback; this one keeps
    // the object alive until the method returns.
    Strong<UIImagePickerController> keep(this);
    Strong<Object> d = delegate_.lock();
    if (!d) return;
    // A delegate that has both methods gets just this one, so a pick is reported once.
    if (objc::respondsToSelector(d.get(), "imagePickerController:didFinishPickingImage:editingInfo:"_sel)) {
        objc::send(d, "imagePickerController:didFinishPickingImage:editingInfo:"_sel, static_cast<Object*>(this),
                   static_cast<Object*>(image), static_cast<Object*>(nullptr));
    } else if (objc::respondsToSelector(d.get(), "imagePickerController:didFinishPickingMediaWithInfo:"_sel)) {
        auto info = NSMutableDictionary::dictionary();
        info->setObject(image, "UIImagePickerControllerOriginalImage");
        objc::send(d, "imagePickerController:didFinishPickingMediaWithInfo:"_sel, static_cast<Object*>(this),
                   static_cast<Object*>(info.get()));
    }
}

void UIImagePickerController::cancelled() {
    Strong<UIImagePickerController> keep(this);
    Strong<Object> d = delegate_.lock();
    if (d && objc::respondsToSelector(d.get(), "imagePickerControllerDidCancel:"_sel))
        objc::send(d, "imagePickerControllerDidCancel:"_sel, static_cast<Object*>(this));
    else objc::send(this, "dismissViewControllerAnimated:completion:"_sel, true, static_cast<Object*>(nullptr));
}
