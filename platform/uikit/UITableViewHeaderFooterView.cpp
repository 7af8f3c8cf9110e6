#include "platform/uikit/UITableViewHeaderFooterView.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/UILabel.h"

#include <algorithm>

using objc::operator""_sel;

OBJC_CLASS_DEFINE(UITableViewHeaderFooterView, UIView)

namespace {
constexpr double kMargin = 15;
constexpr double kDefaultHeight = 22;
} // namespace

// initWithReuseIdentifier depends on the "initWithFrame:" entry, as it reaches that initialiser by
// selector and not by a direct call.
void UITableViewHeaderFooterView::registerMethods(objc::ClassBuilder<UITableViewHeaderFooterView>& b) {
    b.method<&UITableViewHeaderFooterView::initWithReuseIdentifier>("initWithReuseIdentifier:");
    b.method<&UITableViewHeaderFooterView::initWithFrame>("initWithFrame:");
    b.method<&UITableViewHeaderFooterView::contentView>("contentView");
    b.method<&UITableViewHeaderFooterView::textLabel>("textLabel");
    b.method<&UITableViewHeaderFooterView::backgroundView>("backgroundView");
    b.method<&UITableViewHeaderFooterView::setBackgroundView>("setBackgroundView:");
    b.method<&UITableViewHeaderFooterView::reuseIdentifier>("reuseIdentifier");
    b.method<&UITableViewHeaderFooterView::prepareForReuse>("prepareForReuse");
    b.method<&UITableViewHeaderFooterView::layoutSubviews>("layoutSubviews");
    b.ivar("_contentView", &UITableViewHeaderFooterView::contentView_);
}

UITableViewHeaderFooterView::UITableViewHeaderFooterView() = default;
UITableViewHeaderFooterView::~UITableViewHeaderFooterView() = default;

objc::Strong<objc::Object> UITableViewHeaderFooterView::initWithReuseIdentifier(NSString* reuseIdentifier) {
    // Null and empty identifiers are stored alike, and reuseIdentifier() reports null for both.
    // Stored first, so an overriding frame initialiser can already read it.
    reuseIdentifier_ = reuseIdentifier ? reuseIdentifier->str() : std::string();
    return objc::send<objc::Strong<objc::Object>>(this, "initWithFrame:"_sel, CGRectMake(0, 0, 320, kDefaultHeight));
}

objc::Strong<objc::Object> UITableViewHeaderFooterView::initWithFrame(CGRect frame) {
    auto self = objc::sendSuper<objc::Strong<objc::Object>>(this, UITableViewHeaderFooterView::classObject(),
                                                            "initWithFrame:"_sel, frame);
    // Skipped when the superclass returns a different object or null, since this instance is then
    // not the one handed to the caller.
    if (self.get() == this) ensureContentView();
    return self;
}

// The returned pointer is borrowed from contentView_; repeated calls give the same view.
UIView* UITableViewHeaderFooterView::ensureContentView() {
    if (!contentView_) {
        contentView_ = makeView<UIView>(CGRect{{0, 0}, bounds().size});
        addSubview(contentView_);
        setNeedsLayout();
    }
    return contentView_.get();
}

objc::Strong<UIView> UITableViewHeaderFooterView::contentView() { return ensureContentView(); }

// The bold font is set only at creation, so a font chosen later by the caller stays, including
// across reuse.
objc::Strong<UILabel> UITableViewHeaderFooterView::textLabel() {
    if (!textLabel_) {
        textLabel_ = makeView<UILabel>();
        textLabel_->setFont(UIFont::boldSystemFontOfSize(14));
        ensureContentView()->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

objc::Strong<UIView> UITableViewHeaderFooterView::backgroundView() { return backgroundView_; }

void UITableViewHeaderFooterView::setBackgroundView(UIView* view) {
    if (view == backgroundView_.get()) return;
    // A view that has since moved to another parent is left where it is.
    if (backgroundView_ && backgroundView_->superviewPtr() == this) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    if (view) {
        // Sized right away, so the view already has the full area before the next layout pass.
        view->setFrame(CGRect{{0, 0}, bounds().size});
        insertSubviewAtIndex(view, 0);
    }
    setNeedsLayout();
}

objc::Strong<NSString> UITableViewHeaderFooterView::reuseIdentifier() {
    if (reuseIdentifier_.empty()) return nullptr;
    return NSString::string(reuseIdentifier_);
}

// The base keeps its label and background; subclasses and hooks reset what they add.
void UITableViewHeaderFooterView::prepareForReuse() {}

void UITableViewHeaderFooterView::layoutSubviews() {
    objc::sendSuper<void>(this, UITableViewHeaderFooterView::classObject(), "layoutSubviews"_sel);
    CGRect full{{0, 0}, bounds().size};
    if (backgroundView_) backgroundView_->setFrame(full);
    ensureContentView()->setFrame(full);
    if (textLabel_) textLabel_->setFrame(CGRectMake(kMargin, 0, std::max(0.0, full.size.width - 2 * kMargin), full.size.height));
}
