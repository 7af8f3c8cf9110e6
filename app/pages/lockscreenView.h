#pragma once
// The lock-screen page: how the notification cells of the lock screen are drawn, with
// its live preview; StylePage with the lock-screen profile.
#include "app/pages/StylePage.h"

class lockscreenView : public StylePage {
    OBJC_CLASS_DECLARE(lockscreenView)
public:
    lockscreenView();
};
