#pragma once
// What the photo library picker shows: a bar with the title "Photos" and "Cancel" at the
// top (under the status bar), and below it the grid of the library's pictures, newest
// first. The thumbnails are decoded off the main thread and appear as they come; a
// picture that does not decode leaves the grid.
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UILabel;
class UIImage;
class ThumbnailLoader;
class _UIPhotoGridView;

class _UIImagePickerView : public UIView {
    OBJC_CLASS_DECLARE(_UIImagePickerView)
public:
    _UIImagePickerView();
    ~_UIImagePickerView() override;

    static constexpr double kStatusBarHeight = 20;
    static constexpr double kBarHeight = 44;

    // Lists the library and starts its thumbnails (once; later calls do nothing).
    void loadLibrary();
    // The device paths of the pictures in the grid, in grid order.
    std::vector<std::string> shownPictures() const;
    // True when every picture's thumbnail has been decoded or left out.
    bool thumbnailsFinished() const;
    _UIPhotoGridView* grid() const { return grid_.get(); }
    UILabel* cancelLabel() const { return cancel_.get(); }
    // "No Photos" over the grid, visible while the library offers no picture.
    UILabel* emptyLabel() const { return emptyLabel_.get(); }

    // A tap on a picture hands the picture, decoded whole, and its device path to this.
    void setPickHandler(std::function<void(UIImage* picture, const std::string& devicePath)> handler) {
        onPick_ = std::move(handler);
    }
    void setCancelHandler(std::function<void()> handler) { onCancel_ = std::move(handler); }

    // "layoutSubviews": the bar across the top, the grid filling the rest.
    void layoutSubviews();

private:
    void picked(size_t photo);
    void removePhoto(size_t photo);

    objc::Strong<UIView> bar_;                                 // the bar at the top
    objc::Strong<UIView> barLine_;                             // the hairline under it
    objc::Strong<UILabel> titleLabel_;                         // "Photos", centred in the bar
    objc::Strong<UILabel> cancel_;                             // "Cancel", at the bar's right
    objc::Strong<_UIPhotoGridView> grid_;                      // the thumbnails
    objc::Strong<UILabel> emptyLabel_;                         // "No Photos", shown while the grid is empty
    std::vector<std::string> pictures_;                        // device paths by photo number
    std::unique_ptr<ThumbnailLoader> loader_;                  // decoding, until the view goes
    bool loaded_ = false;                                      // loadLibrary() ran
    std::function<void(UIImage*, const std::string&)> onPick_; // see setPickHandler()
    std::function<void()> onCancel_;                           // see setCancelHandler()
};
