#pragma once
// A view showing a picture laid out by the view's content mode.
#include "platform/uikit/UIView.h"

class UIImage;

class UIImageView : public UIView {
    OBJC_CLASS_DECLARE(UIImageView)
public:
    UIImageView();
    ~UIImageView() override;

    // "initWithImage:": a view of the image's size at the origin.
    objc::Strong<objc::Object> initWithImage(UIImage* image);
    static objc::Strong<UIImageView> create(UIImage* image);
    using UIView::create;
    // "image", "setImage:".
    objc::Strong<UIImage> image();
    void setImage(UIImage* image);
    // "sizeThatFits:": the image's size.
    CGSize sizeThatFits(CGSize size);

    // Where the image lands inside bounds for the content mode.
    CGRect imageRect();
    void draw(Canvas& canvas) override;
    bool drawsOnlyWhole() override;

private:
    objc::Strong<UIImage> image_; // null: nothing drawn
};
