/*
 * StylePage bound to the lock-screen profile; it registers no methods itself.
 */
#include "lockscreenView.h"

void lockscreenView::registerMethods(objc::ClassBuilder<lockscreenView>&) {}
OBJC_CLASS_DEFINE(lockscreenView, StylePage)

lockscreenView::lockscreenView() : StylePage(app::lockscreenProfile()) {}
