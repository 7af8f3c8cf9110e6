#include "_UIPhotoGridView.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"

#include <algorithm>
#include <cmath>

using objc::Strong;

void _UIPhotoGridView::registerMethods(objc::ClassBuilder<_UIPhotoGridView>& b) {
    b.method<&_UIPhotoGridView::layoutSubviews>("layoutSubviews");
}
OBJC_CLASS_DEFINE(_UIPhotoGridView, UIScrollView)

_UIPhotoGridView::_UIPhotoGridView() {
    setBackgroundColor(UIColor::whiteColor());
    setAlwaysBounceVertical(true);
}
_UIPhotoGridView::~_UIPhotoGridView() = default;

void _UIPhotoGridView::setPhotoCount(size_t count) {
    for (auto& c : cells_) c.view->removeFromSuperview();
    cells_.clear();
    touchCell_ = -1;
    auto placeholder = UIColor::colorWithWhite(0.9, 1);
    for (size_t i = 0; i < count; ++i) {
        auto view = UIView::create<UIImageView>();
        view->setBackgroundColor(placeholder);
        view->setUserInteractionEnabled(false); // the grid takes the touches
        addSubview(view);
        cells_.push_back({i, view});
    }
    setNeedsLayout();
}

std::vector<size_t> _UIPhotoGridView::shownPhotos() const {
    std::vector<size_t> out;
    for (const auto& c : cells_) out.push_back(c.photo);
    return out;
}

UIImageView* _UIPhotoGridView::cellForPhoto(size_t photo) const {
    // Searches by number because positions shift: with photo 1 removed from 0 to 3, photo 2 sits
    // at position 1.
    for (const auto& c : cells_)
        if (c.photo == photo) return c.view.get();
    return nullptr;
}

void _UIPhotoGridView::setThumbnail(size_t photo, UIImage* thumbnail) {
    if (UIImageView* v = cellForPhoto(photo)) v->setImage(thumbnail);
}

void _UIPhotoGridView::removePhoto(size_t photo) {
    auto it = std::find_if(cells_.begin(), cells_.end(), [photo](const Cell& c) { return c.photo == photo; });
    if (it == cells_.end()) return;
    it->view->removeFromSuperview();
    cells_.erase(it);
    // Later cells have moved up, so a touch in progress could otherwise pick the neighbour of the
    // photo it began on.
    touchCell_ = -1;
    setNeedsLayout();
}

double _UIPhotoGridView::cellSide() { return std::max(0.0, (bounds().size.width - kSpacing * (kColumns - 1)) / kColumns); }

void _UIPhotoGridView::layoutSubviews() {
    objc::sendSuper<void>(this, _UIPhotoGridView::classObject(), objc::sel("layoutSubviews"));
    const double side = cellSide(), step = side + kSpacing;
    // Cells out of view are hidden, so a long library costs a frame only what it shows
    // (and only shown thumbnails get the renderer's copy of their pixels).
    const CGRect shown = bounds();
    std::pair<size_t, size_t> inView{0, 0};
    bool any = false;
    for (size_t k = 0; k < cells_.size(); ++k) {
        double x = (k % kColumns) * step, y = kSpacing + (k / kColumns) * step;
        objc::send(cells_[k].view, objc::sel("setFrame:"), CGRectMake(x, y, side, side));
        const bool hidden = y + side <= shown.origin.y || y >= shown.origin.y + shown.size.height;
        cells_[k].view->setHidden(hidden);
        if (hidden) continue;
        if (!any) inView.first = cells_[k].photo;
        inView.second = cells_[k].photo + 1; // cells keep the photos' order
        any = true;
    }
    if (inView != inView_) {
        inView_ = inView;
        if (onInView_) {
            auto tell = onInView_; // the handler may change the grid
            tell(inView.first, inView.second);
        }
    }
    size_t rows = (cells_.size() + kColumns - 1) / kColumns;
    setContentSize(CGSizeMake(bounds().size.width, kSpacing + rows * step));
}

long _UIPhotoGridView::cellIndexAt(CGPoint p) {
    const double side = cellSide(), step = side + kSpacing;
    // Negative values are refused here because the casts below truncate toward zero and would put
    // them in column or row 0.
    if (side <= 0 || p.x < 0 || p.y < kSpacing) return -1;
    long col = static_cast<long>(p.x / step), row = static_cast<long>((p.y - kSpacing) / step);
    // The gaps between cells belong to no cell.
    if (col >= kColumns || p.x - col * step >= side || (p.y - kSpacing) - row * step >= side) return -1;
    // For a step of 80.5, the point (170, 90) falls in column 2, row 1, which is position 6; a
    // position past the last cell gives -1.
    long k = row * kColumns + col;
    return k < static_cast<long>(cells_.size()) ? k : -1;
}

void _UIPhotoGridView::touchesBegan(UITouch& touch) {
    touchCell_ = cellIndexAt(touch.locationInView(this));
    UIScrollView::touchesBegan(touch);
}

void _UIPhotoGridView::touchesMoved(UITouch& touch) {
    Strong<_UIPhotoGridView> keep(this);
    UIScrollView::touchesMoved(touch);
    // A finger that moved on is scrolling, not choosing.
    if (touchCell_ >= 0 && dragState() != DragState::Undecided) touchCell_ = -1;
}

void _UIPhotoGridView::touchesEnded(UITouch& touch) {
    long began = std::exchange(touchCell_, -1);
    if (began < 0) {
        UIScrollView::touchesEnded(touch);
        return;
    }
    Strong<_UIPhotoGridView> keep(this);
    endTracking();
    if (cellIndexAt(touch.locationInView(this)) != began || static_cast<size_t>(began) >= cells_.size()) return;
    size_t photo = cells_[static_cast<size_t>(began)].photo;
    if (onPick_) {
        auto pick = onPick_; // the handler may dismiss the grid
        pick(photo);
    }
}

void _UIPhotoGridView::touchesCancelled(UITouch& touch) {
    // A cancelled touch picks nothing.
    touchCell_ = -1;
    UIScrollView::touchesCancelled(touch);
}
