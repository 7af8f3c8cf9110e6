#pragma once
// The app's root controller: the loading screen, then the navigation bar, the six
// pages, the side menu and the page switching; the respring button; and the colour
// pickers' presenter and delegate.
#include "platform/uikit/UIViewController.h"

class ViewController : public UIViewController {
    OBJC_CLASS_DECLARE(ViewController)
public:
    ViewController();
    ~ViewController() override;

    // "viewDidLoad".
    void viewDidLoad();
};
