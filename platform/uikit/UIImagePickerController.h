#pragma once
// The photo library picker. Presented modally, it shows the device's photo library
// (/var/mobile/Media/Photos/) as a grid of square thumbnails, four columns, newest
// first, under a bar with "Cancel"; pictures that do not decode are left out. A tap on a
// picture hands it, decoded whole, to the delegate's
// "imagePickerController:didFinishPickingImage:editingInfo:" (picker, image, null editing
// info), or, when the delegate has only that, "imagePickerController:didFinishPickingMediaWithInfo:"
// with { "UIImagePickerControllerOriginalImage": image }. "Cancel" sends
// "imagePickerControllerDidCancel:"; a delegate without it gets the picker dismissed for
// it. Dismissing after a pick is the delegate's part.
#include "platform/uikit/UIViewController.h"

class UIImage;
class _UIImagePickerView;

enum UIImagePickerControllerSourceType : long {
    UIImagePickerControllerSourceTypePhotoLibrary = 0,
    UIImagePickerControllerSourceTypeCamera = 1,
    UIImagePickerControllerSourceTypeSavedPhotosAlbum = 2,
};

class UIImagePickerController : public UIViewController {
    OBJC_CLASS_DECLARE(UIImagePickerController)
public:
    UIImagePickerController();
    ~UIImagePickerController() override;

    // "isSourceTypeAvailable:" (class-level): the photo library and the saved-photos album
    // while the library's folder exists; never the camera (the device has none).
    static bool isSourceTypeAvailable(long sourceType);
    // "sourceType", "setSourceType:"; a type that is not available is refused with a
    // message on standard error and the type stays.
    long sourceType();
    void setSourceType(long sourceType);
    // "delegate", "setDelegate:" (not retained).
    objc::Strong<objc::Object> delegate();
    void setDelegate(objc::Object* delegate);

    // "loadView": the grid view over the screen, its thumbnails starting at once.
    void loadView();
    // The loaded view, or null before "view" made it.
    _UIImagePickerView* pickerView();

private:
    void picked(UIImage* image);
    void cancelled();

    long sourceType_ = UIImagePickerControllerSourceTypePhotoLibrary; // a source type
    objc::Weak<objc::Object> delegate_;                               // not retained
};
