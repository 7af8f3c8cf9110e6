/*
 * StylePage bound to the banner profile; it registers no methods itself.
 */
#include "bannerView.h"

void bannerView::registerMethods(objc::ClassBuilder<bannerView>&) {}
OBJC_CLASS_DEFINE(bannerView, StylePage)

bannerView::bannerView() : StylePage(app::bannerProfile()) {}
