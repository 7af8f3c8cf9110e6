#pragma once
// The photo library picker's grid: square cells in four columns, 2 points apart, in
// library order, each showing a grey placeholder until its thumbnail arrives. A tap (not
// a drag, which scrolls) on a cell picks that photo.
#include "platform/uikit/UIScrollView.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

class UIImage;
class UIImageView;

class _UIPhotoGridView : public UIScrollView {
    OBJC_CLASS_DECLARE(_UIPhotoGridView)
public:
    _UIPhotoGridView();
    ~_UIPhotoGridView() override;

    static constexpr int kColumns = 4;
    static constexpr double kSpacing = 2;

    // Makes one placeholder cell per photo, numbered 0 … count-1.
    void setPhotoCount(size_t count);
    // Cells shown, and the photo numbers they show, in grid order.
    size_t cellCount() const { return cells_.size(); }
    std::vector<size_t> shownPhotos() const;
    // The photo's thumbnail arrives; nothing when the photo has no cell.
    void setThumbnail(size_t photo, UIImage* thumbnail);
    // The photo's cell goes, the ones after it move up.
    void removePhoto(size_t photo);
    // The cell view of a photo, or null.
    UIImageView* cellForPhoto(size_t photo) const;
    // Side of a cell in points for the current width.
    double cellSide();

    // The photo numbers of the cells in view at the last layout: the first and one past the
    // last ({0, 0} for none).
    std::pair<size_t, size_t> photosInView() const { return inView_; }
    // Runs with photosInView() whenever a layout changes it.
    void setInViewHandler(std::function<void(size_t first, size_t end)> handler) { onInView_ = std::move(handler); }

    // Runs with the photo's number on a tap on its cell.
    void setPickHandler(std::function<void(size_t photo)> handler) { onPick_ = std::move(handler); }

    // "layoutSubviews": places the cells, hides those out of view, sets the content size.
    void layoutSubviews();

    void touchesBegan(UITouch& touch) override;
    void touchesMoved(UITouch& touch) override;
    void touchesEnded(UITouch& touch) override;
    void touchesCancelled(UITouch& touch) override;

private:
    struct Cell {
        size_t photo;                   // the photo's number
        objc::Strong<UIImageView> view; // its thumbnail, or the placeholder
    };
    long cellIndexAt(CGPoint contentPoint);

    std::vector<Cell> cells_;                      // grid order
    long touchCell_ = -1;                          // the cell a touch began on, -1 when none
    std::function<void(size_t)> onPick_;           // see setPickHandler()
    std::pair<size_t, size_t> inView_{0, 0};       // see photosInView()
    std::function<void(size_t, size_t)> onInView_; // see setInViewHandler()
};
