#pragma once
// The banner page: how notification banners are drawn, with its live preview;
// StylePage with the banner profile.
#include "app/pages/StylePage.h"

class bannerView : public StylePage {
    OBJC_CLASS_DECLARE(bannerView)
public:
    bannerView();
};
