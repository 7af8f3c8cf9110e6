#pragma once
// The page that edits how one notification surface is drawn: a live preview banner
// fixed at the top, and in a scroll view the picture, unicorn, alpha, background
// colour, text colour and auto colour rows. bannerView and lockscreenView are this page
// with their own profile (their six files and the colour button's title).
//
// Made with initWithFrame: (which builds nothing); loadingStage builds the page, once.
// Every method is registered under its selector, and so is every property's getter and
// setter ("previewBanner" / "setPreviewBanner:" …), so the main controller and the
// pickers reach the page through the runtime.
#include "app/pages/ButtonGroup.h"
#include "app/pages/PageProfile.h"
#include "app/pages/PreviewPicture.h"
#include "app/pages/SwitchPlan.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/uikit/UIView.h"
#include "store/PreferenceStore.h"

#include <array>
#include <vector>

class ColorPicker;
class ColorPickerTextExtension;
class NSDictionary;
class NSString;
class NSTimer;
class UIAlertView;
class UIButton;
class UIColor;
class UIImage;
class UIImageView;
class UIImagePickerController;
class UILabel;
class UIScrollView;
class UISwitch;
class _UIBackdropView;

class StylePage : public UIView {
    OBJC_CLASS_DECLARE(StylePage)
public:
    ~StylePage() override;
    const app::PageProfile& profile() const { return *profile_; }

    // "darkBGColor": black at alpha 0.2, the background of every row.
    objc::Strong<UIColor> darkBGColor();
    // "getDominantColor:": the dominant colour of an image (black for none).
    objc::Strong<UIColor> getDominantColor(UIImage* image);
    // "changeColorWithImage:": the preview's tint := the image's dominant colour.
    void changeColorWithImage(UIImage* image);
    // "changeColor": a unicorn tick, the tint := a new random colour.
    void changeColor();
    // "resetBannerText", "resetBlur": the preview lines' colour and the tint from the store.
    void resetBannerText();
    void resetBlur();
    // "stopTimer", "startTimer": the unicorn timer (0.1 s, repeating) in colorChanger.
    void stopTimer();
    void startTimer();
    // "updateBlurAlpha", "updateColorAlphaLabel": tint alpha and colorAlphaButton's title
    // from the stored alpha text.
    void updateBlurAlpha();
    void updateColorAlphaLabel();
    // "loadingStage": builds the page and sets every row from the store.
    void loadingStage();

    // The three button groups' actions, each telling its buttons apart by their tag:
    // "photoLibrary:", "performColorPicker:", "performTextColorPicker:".
    void photoLibrary(UIButton* sender);
    void performColorPicker(UIButton* sender);
    void performTextColorPicker(UIButton* sender);
    // The picker this page opened, held while it is on screen ("colorPicker",
    // "setColorPicker:", "textColorPicker", "setTextColorPicker:"); the main controller
    // sets and clears them.
    objc::Strong<ColorPicker> colorPicker();
    void setColorPicker(ColorPicker* picker);
    objc::Strong<ColorPickerTextExtension> textColorPicker();
    void setTextColorPicker(ColorPickerTextExtension* picker);
    // "colorPickerReturnedWithColor:", "colorPickerReturnedWithTextColor:": a colour the
    // picker handed back through the main controller.
    void colorPickerReturnedWithColor(UIColor* color);
    void colorPickerReturnedWithTextColor(UIColor* color);
    // "imagePickerController:didFinishPickingImage:editingInfo:", "imagePickerControllerDidCancel:".
    void imagePickerControllerDidFinishPickingImageEditingInfo(UIImagePickerController* picker, UIImage* image,
                                                               NSDictionary* editingInfo);
    void imagePickerControllerDidCancel(UIImagePickerController* picker);

    // "grabTextColor", "grabColor", "grabAlpha": the profile's file as stored, or
    // "fff000", "fff000", "1.0" when it cannot be read.
    objc::Strong<NSString> grabTextColor();
    objc::Strong<NSString> grabColor();
    objc::Strong<NSString> grabAlpha();

    // "changeColorAlpha": shows the alpha dialog. "alertView:clickedButtonAtIndex:": index 0
    // (Cancel, or the only button of the page's other alerts) does nothing; any other
    // validates the dialog's text and stores it as typed.
    void changeColorAlpha();
    void alertViewClickedButtonAtIndex(UIAlertView* alert, long index);
    // "changeSwitch:": the unicorn switch (tag 0) or the auto colour switch (tag 1).
    void changeSwitch(UISwitch* sender);

    // The state the buttons of a group show.
    app::GroupState groupState(app::GroupKind kind) const;

protected:
    explicit StylePage(const app::PageProfile& profile);

private:
    template <class T, objc::Strong<T> StylePage::*M>
    static objc::Strong<objc::Object> getProperty(objc::Object* self, objc::SEL);
    template <class T, objc::Strong<T> StylePage::*M>
    static void setProperty(objc::Object* self, objc::SEL, objc::Object* value);

    using ButtonSlot = objc::Strong<UIButton> StylePage::*;
    using ColorSlot = objc::Strong<UIColor> StylePage::*;
    // One button group: its logic, its four buttons by tag and its pending colour.
    struct Group {
        app::GroupSetup setup;             // files, keys, segue, action
        app::ButtonGroup logic;            // its state
        std::array<ButtonSlot, 4> buttons; // the properties holding tag 0 … 3
        ColorSlot pending;                 // bannerColor or textColor; null for the picture
    };
    Group& group(app::GroupKind kind);
    // The rows' frames for the page's own frame.
    app::PageLayout pageLayout();
    objc::Strong<UIButton> rowButton(CGRect frame, long tag, const std::string& title, const char* action);
    void buildGroup(app::GroupKind kind);
    objc::Strong<UIView> buildSwitchRow(app::PageRow row, long tag, const char* caption, objc::Strong<UISwitch>& sw,
                                        objc::Strong<UILabel>& label);
    void setGroupAlphas(Group& g, const app::GroupAlphas& alphas);
    // Shows the outcome's alert, then moves the buttons; afterwards clearPending runs.
    void apply(Group& g, const app::GroupOutcome& outcome);
    void clearPending(Group& g);
    void groupTapped(app::GroupKind kind, UIButton* sender);
    bool saveGroup(const Group& g); // writes the pending value; for a picture, tells the preview
    void setTint(UIColor* color);
    void setPreviewTextColor(UIColor* color);
    void showAlert(const std::string& title, const std::string& message);
    void run(const std::vector<app::PageStep>& steps, UISwitch* sender);
    objc::Strong<objc::Object> rootViewController();

    const app::PageProfile* profile_;    // which surface's files
    store::PreferenceStore store_;       // the preference folder
    std::vector<Group> groups_;          // picture, background colour, text colour
    app::PreviewPicture previewPicture_; // the saved picture as the preview draws it

    objc::Strong<UIView> previewBanner_;                     // the preview banner, fixed at the top
    objc::Strong<UIImageView> bannerIcon_;                   // the preview's icon
    objc::Strong<UILabel> bannerLabel_;                      // the preview's title line
    objc::Strong<UILabel> bannerDetailedLabel_;              // the preview's second line
    objc::Strong<_UIBackdropView> backdropBlur_;             // the preview's blurred, tinted background
    objc::Strong<NSTimer> colorChanger_;                     // the unicorn timer while it runs
    objc::Strong<UIImage> SelectedImage_;                    // the picture chosen, not yet saved or dropped
    objc::Strong<UIScrollView> contentScrollView_;           // holds every row
    objc::Strong<UIButton> photoLibraryButton_;              // picture group, tag 0
    objc::Strong<UIButton> photoSaveButton_;                 // tag 1
    objc::Strong<UIButton> photoCancelButton_;               // tag 2
    objc::Strong<UIButton> photoDeleteButton_;               // tag 3
    objc::Strong<UIView> switchView_;                        // the unicorn row's panel
    objc::Strong<UISwitch> UnicornEffect_;                   // the unicorn switch, tag 0
    objc::Strong<UILabel> UnicornLabel_;                     // its caption
    objc::Strong<UIView> switchView2_;                       // the auto colour row's panel
    objc::Strong<UISwitch> AutoColor_;                       // the auto colour switch, tag 1
    objc::Strong<UILabel> AutoColorLabel_;                   // its caption
    objc::Strong<UIButton> colorAlphaButton_;                // opens the alpha dialog
    objc::Strong<UIAlertView> colorAlpha_;                   // the alpha dialog last shown
    objc::Strong<UIButton> blurColorButton_;                 // background colour group, tag 0
    objc::Strong<UIButton> blurColorSaveButton_;             // tag 1
    objc::Strong<UIButton> blurColorCancelButton_;           // tag 2
    objc::Strong<UIButton> blurColorDeleteButton_;           // tag 3
    objc::Strong<UIColor> bannerColor_;                      // the background colour chosen, not yet saved
    objc::Strong<ColorPicker> colorPicker_;                  // the open background colour picker
    objc::Strong<UIButton> textColorButton_;                 // text colour group, tag 0
    objc::Strong<UIButton> textColorSaveButton_;             // tag 1
    objc::Strong<UIButton> textColorCancelButton_;           // tag 2
    objc::Strong<UIButton> textColorDeleteButton_;           // tag 3
    objc::Strong<UIColor> textColor_;                        // the text colour chosen, not yet saved
    objc::Strong<ColorPickerTextExtension> textColorPicker_; // the open text colour picker
};
