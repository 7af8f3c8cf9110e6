#include "_SBFVibrantTableViewHeaderFooterView.h"

#include "platform/uikit/_UIBackdropView.h"

using objc::operator""_sel;

OBJC_CLASS_DEFINE(_SBFVibrantTableViewHeaderFooterView, UITableViewHeaderFooterView)

namespace {
constexpr long kVibrantBackdropStyle = 2060; // light wash over the dark sheet
} // namespace

_SBFVibrantTableViewHeaderFooterView::_SBFVibrantTableViewHeaderFooterView() = default;
_SBFVibrantTableViewHeaderFooterView::~_SBFVibrantTableViewHeaderFooterView() = default;

void _SBFVibrantTableViewHeaderFooterView::registerMethods(objc::ClassBuilder<_SBFVibrantTableViewHeaderFooterView>& b) {
    b.method<&_SBFVibrantTableViewHeaderFooterView::initWithFrame>("initWithFrame:");
    // Registers the field under its name, so runtime lookups of the ivar find this member.
    b.ivar("_backdrop", &_SBFVibrantTableViewHeaderFooterView::_backdrop);
}

objc::Strong<objc::Object> _SBFVibrantTableViewHeaderFooterView::initWithFrame(CGRect frame) {
    auto self = objc::sendSuper<objc::Strong<objc::Object>>(this, classObject(), "initWithFrame:"_sel, frame);
    if (!self) return self;
    // Reached only once the superclass initialiser has returned an object.
    _backdrop = _UIBackdropView::create(kVibrantBackdropStyle);
    // Index 0 is the back, so subviews the superclass has already added stay in front of the blur.
    if (_backdrop) insertSubviewAtIndex(_backdrop, 0);
    return self;
}
