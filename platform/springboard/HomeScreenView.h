#pragma once
// The home screen: the wallpaper and a grid of the installed apps' icons with their names.
#include "platform/uikit/UIView.h"

#include <vector>

struct InstalledApp;
class UIImage;
class UILabel;

class HomeScreenView : public UIView {
    OBJC_CLASS_DECLARE(HomeScreenView)
public:
    HomeScreenView() = default;
    // Puts one icon and name per app, four to a row.
    void setApps(const std::vector<InstalledApp>& apps, UIImage* wallpaper);
    // Where the icon of the i-th app sits, in this view's coordinates.
    static CGRect iconFrame(size_t index);
    static constexpr double kIconSide = 60;
    // The status bar's time.
    void updateClock();
    // Hides the status bar's time (while a banner covers the status bar).
    void setStatusBarHidden(bool hidden);

private:
    objc::Strong<UILabel> clock_; // centred in the 20-point status bar
};
