#pragma once
// The Notification Centre page: four switches, each standing for one marker file of
// the store, over a live preview of a Notification Centre section header.
// Made with initWithFrame: (which builds nothing); loadingStage builds the page, once.
//
// Flipping a switch writes or deletes its file at once (NotificationSwitches decides
// what runs around the file operation); the preview's effects are decided by
// NotificationPreview and carried out here on the header's colour strip.
#include "app/pages/NotificationPreview.h"
#include "app/pages/NotificationSwitches.h"
#include "app/pages/SwitchPlan.h"
#include "platform/uikit/UIView.h"
#include "store/PreferenceStore.h"

#include <array>
#include <vector>

class NSTimer;
class UIColor;
class UIImage;
class UIImageView;
class UILabel;
class UIScrollView;
class UISwitch;
class UIVisualEffectView;

class notificationView : public UIView {
    OBJC_CLASS_DECLARE(notificationView)
public:
    notificationView();
    ~notificationView() override;

    // "loadingStage": builds the preview, then the four rows, each switch set from its
    // file as its row is built; called once, right after initWithFrame:.
    void loadingStage();
    // "darkBGColor": black at alpha 0.2, the colour of the page's panels.
    objc::Strong<UIColor> darkBGColor();
    // "changeSwitch:": the action of the four switches (value changed), told apart by tag.
    void changeSwitch(UISwitch* sender);
    // "getDominantColor:": the dominant colour of an image (black for none).
    objc::Strong<UIColor> getDominantColor(UIImage* image);

    // The preview operations ("changeColor", "startTimer", "stopTimer", "addGlow",
    // "removeGlow", "setDominantColor", "removeDominantColor"). The colour strip's colour
    // is its background and its layer's shadow colour, always set together.
    void changeColor();
    void startTimer();
    void stopTimer();
    void addGlow();
    void removeGlow();
    void setDominantColor();
    void removeDominantColor();

    // Properties, registered as getters under their names: "colorChanger",
    // "contentScrollView", "previewNotificationBannerBackLayer", "previewNotificationBanner",
    // "notificationBannerHeaderColorView", "notificationBannerHeaderBlur",
    // "notificationPreviewIcon", "notificationPreviewLabel", and per row "glowSwitchView",
    // "glowSwitch", "glowSwitchLabel", "unicornEffectView", "unicornEffectSwitch",
    // "unicornEffectLabel", "autoColorView", "autoColorSwitch", "autoColorLabel",
    // "closeButtonView", "closeButtonSwitch", "closeButtonLabel".
    NSTimer* colorChanger() const { return colorChanger_.get(); }
    UIView* notificationBannerHeaderColorView() const { return stripView_.get(); }
    // The switch of a row by its tag (0–3), or null.
    UISwitch* rowSwitch(long tag) const;
    // The preview's state as the page last left it.
    const app::NotificationPreview& preview() const { return preview_; }

private:
    // One row: its panel, switch and caption.
    struct Row {
        objc::Strong<UIView> view;     // the dark panel, (0, y, W, 50)
        objc::Strong<UISwitch> toggle; // at (W − 65, 10), tag 0–3
        objc::Strong<UILabel> label;   // the caption, left of the switch
    };
    template <size_t Index, auto Member>
    static objc::Strong<objc::Object> rowProperty(objc::Object* self, objc::SEL);

    void buildPreview(CGRect frame);
    // One row; on: its file exists, so the switch is set on and its on operation runs.
    void buildRow(const app::NotificationSwitchRow& rowInfo, double width, bool on);
    // Carries out what the preview state decided, on the strip and the timer.
    void apply(const std::vector<app::PreviewEffect>& effects);
    void setStripColor(UIColor* color);

    store::PreferenceStore store_;                 // the preference folder
    app::NotificationPreview preview_;             // what the views mirror
    objc::Strong<NSTimer> colorChanger_;           // the unicorn timer while it runs
    objc::Strong<UIScrollView> contentScrollView_; // holds the four rows
    objc::Strong<UIView> backLayer_;               // the preview's container, on top
    objc::Strong<UIVisualEffectView> previewBlur_; // dark blur behind the preview
    objc::Strong<UIView> stripView_;               // the header's colour strip
    objc::Strong<UIVisualEffectView> headerBlur_;  // light blur over the strip
    objc::Strong<UIImageView> previewIcon_;        // the app icon in the header
    objc::Strong<UILabel> previewLabel_;           // the header's text
    std::array<Row, 4> rows_;                      // glow, unicorn, auto colour, today
};
