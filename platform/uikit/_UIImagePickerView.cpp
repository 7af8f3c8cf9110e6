#include "_UIImagePickerView.h"

#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/PhotoLibrary.h"
#include "platform/uikit/ThumbnailLoader.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/_UIPhotoGridView.h"

#include <cmath>

using objc::Strong;

void _UIImagePickerView::registerMethods(objc::ClassBuilder<_UIImagePickerView>& b) {
    b.method<&_UIImagePickerView::layoutSubviews>("layoutSubviews");
}
OBJC_CLASS_DEFINE(_UIImagePickerView, UIView)

_UIImagePickerView::_UIImagePickerView()
    : bar_(UIView::create()), barLine_(UIView::create()), titleLabel_(UIView::create<UILabel>()),
      cancel_(UIView::create<UILabel>()), grid_(UIView::create<_UIPhotoGridView>()), emptyLabel_(UIView::create<UILabel>()) {
    setBackgroundColor(UIColor::whiteColor());
    bar_->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    titleLabel_->setTextString("Photos");
    titleLabel_->setFont(UIFont::boldSystemFontOfSize(17));
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    cancel_->setTextString("Cancel");
    cancel_->setFont(UIFont::systemFontOfSize(17));
    cancel_->setTextColor(UIColor::colorWithRed(0, 0.478, 1, 1));
    cancel_->setTextAlignment(NSTextAlignmentRight);
    cancel_->setUserInteractionEnabled(true);
    objc::Weak<_UIImagePickerView> weakSelf(this);
    cancel_->setTapHandler([weakSelf](UITouch&) {
        auto self = weakSelf.lock();
        if (!self || !self->onCancel_) return;
        auto cancel = self->onCancel_;
        cancel();
    });
    grid_->setPickHandler([weakSelf](size_t photo) {
        if (auto self = weakSelf.lock()) self->picked(photo);
    });
    emptyLabel_->setTextString("No Photos");
    emptyLabel_->setFont(UIFont::systemFontOfSize(20));
    emptyLabel_->setTextColor(UIColor::colorWithWhite(0.6, 1));
    emptyLabel_->setTextAlignment(NSTextAlignmentCenter);
    emptyLabel_->setHidden(true);
    addSubview(grid_);
    addSubview(emptyLabel_);
    addSubview(bar_);
    bar_->addSubview(titleLabel_);
    bar_->addSubview(cancel_);
    barLine_->setBackgroundColor(UIColor::colorWithWhite(0.7, 1));
    bar_->addSubview(barLine_);
}

_UIImagePickerView::~_UIImagePickerView() = default;

void _UIImagePickerView::layoutSubviews() {
    CGRect b = bounds();
    const double top = kStatusBarHeight + kBarHeight;
    bar_->setFrame(CGRectMake(0, 0, b.size.width, top));
    barLine_->setFrame(CGRectMake(0, top - 0.5, b.size.width, 0.5));
    // The 80 points left free on both sides keep the title centred and clear of "Cancel": at a
    // width of 320 the title spans 80 to 240 and "Cancel" 230 to 310, each with its text aligned
    // away from the overlap.
    titleLabel_->setFrame(CGRectMake(80, kStatusBarHeight, std::max(0.0, b.size.width - 160), kBarHeight));
    cancel_->setFrame(CGRectMake(std::max(0.0, b.size.width - 90), kStatusBarHeight, 80, kBarHeight));
    grid_->setFrame(CGRectMake(0, top, b.size.width, std::max(0.0, b.size.height - top)));
    emptyLabel_->setFrame(CGRectMake(0, top + 100, b.size.width, 30));
}

void _UIImagePickerView::loadLibrary() {
    if (loaded_) return;
    loaded_ = true;
    pictures_ = photolibrary::pictures();
    grid_->setPhotoCount(pictures_.size());
    emptyLabel_->setHidden(!pictures_.empty());
    // Cells are as wide as a quarter of the view; thumbnails match the screen's pixels.
    double width = bounds().size.width > 0 ? bounds().size.width : UIScreen::mainScreen()->bounds().size.width;
    double side = (width - _UIPhotoGridView::kSpacing * (_UIPhotoGridView::kColumns - 1)) / _UIPhotoGridView::kColumns;
    double scale = UIScreen::mainScreen()->scale();
    int pixels = std::max(1, static_cast<int>(std::ceil(side * scale)));
    objc::Weak<_UIImagePickerView> weakSelf(this);
    loader_ = std::make_unique<ThumbnailLoader>(pictures_, pixels, scale, [weakSelf](size_t photo, Strong<UIImage> thumb) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (thumb) self->grid_->setThumbnail(photo, thumb);
        else self->removePhoto(photo);
    });
    // The cells on screen first, wherever the grid is scrolled to.
    auto [first, end] = grid_->photosInView();
    loader_->prefer(first, end);
    grid_->setInViewHandler([weakSelf](size_t inFirst, size_t inEnd) {
        if (auto self = weakSelf.lock(); self && self->loader_) self->loader_->prefer(inFirst, inEnd);
    });
}

std::vector<std::string> _UIImagePickerView::shownPictures() const {
    std::vector<std::string> out;
    // The grid gives photo numbers, not positions, so they index pictures_ correctly even after
    // cells have been removed.
    for (size_t photo : grid_->shownPhotos()) out.push_back(pictures_[photo]);
    return out;
}

// Also true before loadLibrary() has run, since there is no loader yet.
bool _UIImagePickerView::thumbnailsFinished() const { return !loader_ || loader_->finished(); }

void _UIImagePickerView::removePhoto(size_t photo) {
    grid_->removePhoto(photo);
    // Removing the last cell brings up "No Photos", just as an empty library does.
    emptyLabel_->setHidden(grid_->cellCount() > 0);
}

void _UIImagePickerView::picked(size_t photo) {
    if (photo >= pictures_.size()) return;
    const std::string path = pictures_[photo];
    Strong<UIImage> picture = UIImage::imageWithContentsOfFile(path);
    // Changed on disk since its thumbnail was made: it is no longer a picture to offer.
    if (!picture) {
        removePhoto(photo);
        return;
    }
    Strong<_UIImagePickerView> keep(this);
    if (onPick_) {
        auto pick = onPick_;
        pick(picture, path);
    }
}
