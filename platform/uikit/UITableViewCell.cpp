#include "platform/uikit/UITableViewCell.h"

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include <algorithm>

using objc::operator""_sel;

OBJC_CLASS_DEFINE(UITableViewCell, UIView)

namespace {
constexpr double kMargin = 15;   // left and right inset of the content
constexpr double kImageGap = 15; // between the image and the texts
constexpr double kValueGap = 10; // between the two labels of a row of values
constexpr double kDefaultHeight = 44;
// Length of the fade when a selection is removed; selecting shows the background without a fade.
constexpr double kDeselectSeconds = 0.25;
} // namespace

// The strings must match the selectors sent elsewhere: initWithStyle, for one, reaches the frame
// initialiser through "initWithFrame:".
void UITableViewCell::registerMethods(objc::ClassBuilder<UITableViewCell>& b) {
    b.method<&UITableViewCell::initWithStyle>("initWithStyle:reuseIdentifier:");
    b.method<&UITableViewCell::initWithFrame>("initWithFrame:");
    b.method<&UITableViewCell::contentView>("contentView");
    b.method<&UITableViewCell::textLabel>("textLabel");
    b.method<&UITableViewCell::detailTextLabel>("detailTextLabel");
    b.method<&UITableViewCell::imageView>("imageView");
    b.method<&UITableViewCell::reuseIdentifier>("reuseIdentifier");
    b.method<&UITableViewCell::style>("style");
    b.method<&UITableViewCell::prepareForReuse>("prepareForReuse");
    b.method<&UITableViewCell::selectionStyle>("selectionStyle");
    b.method<&UITableViewCell::setSelectionStyle>("setSelectionStyle:");
    b.method<&UITableViewCell::isSelected>("isSelected");
    b.method<&UITableViewCell::setSelected>("setSelected:");
    b.method<&UITableViewCell::setSelectedAnimated>("setSelected:animated:");
    b.method<&UITableViewCell::isHighlighted>("isHighlighted");
    b.method<&UITableViewCell::setHighlighted>("setHighlighted:");
    b.method<&UITableViewCell::setHighlightedAnimated>("setHighlighted:animated:");
    b.method<&UITableViewCell::backgroundView>("backgroundView");
    b.method<&UITableViewCell::setBackgroundView>("setBackgroundView:");
    b.method<&UITableViewCell::selectedBackgroundView>("selectedBackgroundView");
    b.method<&UITableViewCell::setSelectedBackgroundView>("setSelectedBackgroundView:");
    b.method<&UITableViewCell::layoutSubviews>("layoutSubviews");
    b.ivar("_contentView", &UITableViewCell::contentView_);
}

UITableViewCell::UITableViewCell() = default;
UITableViewCell::~UITableViewCell() = default;

objc::Strong<objc::Object> UITableViewCell::initWithStyle(long style, NSString* reuseIdentifier) {
    style_ =
        (style >= UITableViewCellStyleDefault && style <= UITableViewCellStyleSubtitle) ? style : UITableViewCellStyleDefault;
    reuseIdentifier_ = reuseIdentifier ? reuseIdentifier->str() : std::string();
    return objc::send<objc::Strong<objc::Object>>(this, "initWithFrame:"_sel, CGRectMake(0, 0, 320, kDefaultHeight));
}

objc::Strong<objc::Object> UITableViewCell::initWithFrame(CGRect frame) {
    // The lookup starts above this class whatever the receiver's real class is; otherwise a
    // subclass instance could come back to this method.
    auto self = objc::sendSuper<objc::Strong<objc::Object>>(this, UITableViewCell::classObject(), "initWithFrame:"_sel, frame);
    // The superclass may answer with another object or null; that result is passed on and this
    // instance is left without further setup.
    if (self.get() != this) return self;
    setBackgroundColor(UIColor::whiteColor());
    // Created here rather than on first use so that code reading the "_contentView" variable
    // directly finds it filled.
    ensureContentView();
    return self;
}

// Returns a borrowed pointer: contentView_ holds the reference. Callers can add to the result
// without a null check.
UIView* UITableViewCell::ensureContentView() {
    if (!contentView_) {
        contentView_ = makeView<UIView>(bounds());
        addSubview(contentView_);
        setNeedsLayout();
    }
    return contentView_.get();
}

objc::Strong<UIView> UITableViewCell::contentView() { return ensureContentView(); }

// The style's look is applied just once, on creation, so a font or colour the caller sets later is
// not overwritten by another call.
objc::Strong<UILabel> UITableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = makeView<UILabel>();
        textLabel_->setFont(UIFont::systemFontOfSize(style_ == UITableViewCellStyleValue2 ? 12 : 17));
        if (style_ == UITableViewCellStyleValue2) {
            textLabel_->setTextAlignment(NSTextAlignmentRight);
            textLabel_->setTextColor(UIColor::colorWithRed(0.0, 0.48, 1.0, 1.0));
        }
        ensureContentView()->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

objc::Strong<UILabel> UITableViewCell::detailTextLabel() {
    // Only the styles with a second text get past this point, so the switch below has no case for
    // the default style.
    if (style_ == UITableViewCellStyleDefault) return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = makeView<UILabel>();
        switch (style_) {
        case UITableViewCellStyleSubtitle:
            detailTextLabel_->setFont(UIFont::systemFontOfSize(12));
            break;
        case UITableViewCellStyleValue1:
            detailTextLabel_->setFont(UIFont::systemFontOfSize(17));
            detailTextLabel_->setTextColor(UIColor::colorWithWhite(0.56, 1.0));
            detailTextLabel_->setTextAlignment(NSTextAlignmentRight);
            break;
        // Reached by the Value2 style.
        default:
            detailTextLabel_->setFont(UIFont::systemFontOfSize(15));
            break;
        }
        ensureContentView()->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

// Asking for the view creates it even when no image follows; layout gives it an empty frame until
// it has one.
objc::Strong<UIImageView> UITableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = makeView<UIImageView>();
        ensureContentView()->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

objc::Strong<NSString> UITableViewCell::reuseIdentifier() {
    if (reuseIdentifier_.empty()) return nullptr;
    return NSString::string(reuseIdentifier_);
}

// Writes the flags directly and updates once, so the background disappears without a fade. Texts,
// image and selection style stay as the previous row left them.
void UITableViewCell::prepareForReuse() {
    highlighted_ = false;
    selected_ = false;
    updateSelectionBackground();
}

long UITableViewCell::selectionStyle() { return selectionStyle_; }

// The new style applies at once to a cell already selected or highlighted. The code distinguishes
// only None from the rest, so changing from Blue to Gray alters nothing visible.
void UITableViewCell::setSelectionStyle(long style) {
    if (style == selectionStyle_) return;
    selectionStyle_ = style;
    updateSelectionBackground();
}

bool UITableViewCell::isSelected() { return selected_; }
void UITableViewCell::setSelected(bool selected) { setSelectedAnimated(selected, false); }

void UITableViewCell::setSelectedAnimated(bool selected, bool animated) {
    if (selected == selected_) return;
    selected_ = selected;
    UIView* shown = selectedBackgroundView_.get();
    bool fading = animated && !selected && !highlighted_ && shown && !shown->isHidden();
    if (!fading) {
        updateSelectionBackground();
        return;
    }
    objc::Strong<UIView> view(shown);
    objc::Weak<UITableViewCell> weak(this);
    UIView::animateWithDuration(
        kDeselectSeconds, [view] { view->setAlpha(0); },
        [weak, view](bool) {
            view->setAlpha(1);
            if (objc::Strong<UITableViewCell> self = weak.lock()) self->updateSelectionBackground();
        });
}

bool UITableViewCell::isHighlighted() { return highlighted_; }
void UITableViewCell::setHighlighted(bool highlighted) { setHighlightedAnimated(highlighted, false); }

// Independent of selection: when the highlight ends on a selected cell, selected_ is still true
// and the background remains.
void UITableViewCell::setHighlightedAnimated(bool highlighted, bool animated) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    updateSelectionBackground();
}

objc::Strong<UIView> UITableViewCell::backgroundView() { return backgroundView_; }

void UITableViewCell::setBackgroundView(UIView* view) {
    if (view == backgroundView_.get()) return;
    // The old view may have been moved to another parent in the meantime; it is detached only if
    // it still belongs to this cell.
    if (backgroundView_ && backgroundView_->superviewPtr() == this) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    // Index 0 puts it beneath both the content view and the selected background. Null just leaves
    // the cell without one.
    if (view) insertSubviewAtIndex(view, 0);
    setNeedsLayout();
}

// Calling this creates the default view even on an unselected cell, where it starts hidden.
objc::Strong<UIView> UITableViewCell::selectedBackgroundView() {
    if (!selectedBackgroundView_) {
        selectedBackgroundView_ = makeView<UIView>(bounds());
        selectedBackgroundView_->setBackgroundColor(UIColor::colorWithWhite(0.85, 1.0));
        selectedBackgroundView_->setHidden(true);
        // Directly below the content view, hence above a background view at index 0.
        insertSubviewBelowSubview(selectedBackgroundView_, ensureContentView());
        // This can call back into this getter when the cell is selected; the recursion ends
        // because the member is already set.
        updateSelectionBackground();
        setNeedsLayout();
    }
    return selectedBackgroundView_;
}

void UITableViewCell::setSelectedBackgroundView(UIView* view) {
    if (view == selectedBackgroundView_.get()) return;
    if (selectedBackgroundView_ && selectedBackgroundView_->superviewPtr() == this)
        selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = view;
    if (view) {
        insertSubviewBelowSubview(view, ensureContentView());
        updateSelectionBackground();
    }
    setNeedsLayout();
}

void UITableViewCell::updateSelectionBackground() {
    bool show = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone;
    // A cell that has never been selected needs no background view, so none is created merely to
    // be hidden.
    if (!show && !selectedBackgroundView_) return;
    // The getter is used only for showing, as it creates a missing view. The raw pointer outlives
    // the temporary because the member also holds the view.
    UIView* view = show ? selectedBackgroundView().get() : selectedBackgroundView_.get();
    view->setHidden(!show);
}

void UITableViewCell::layoutSubviews() {
    objc::sendSuper<void>(this, UITableViewCell::classObject(), "layoutSubviews"_sel);
    CGRect full{{0, 0}, bounds().size};
    if (backgroundView_) backgroundView_->setFrame(full);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(full);
    ensureContentView()->setFrame(full);

    CGRect content = full;
    double textX = kMargin;
    if (imageView_) {
        UIImage* image = imageView_->image().get();
        if (image && style_ != UITableViewCellStyleValue2) {
            CGSize s = image->size();
            double scale = (s.height > content.size.height && s.height > 0) ? content.size.height / s.height : 1.0;
            CGSize shown{s.width * scale, s.height * scale};
            imageView_->setFrame({{kMargin, (content.size.height - shown.height) / 2}, shown});
            textX = kMargin + shown.width + kImageGap;
        } else {
            imageView_->setFrame(CGRectZero);
        }
    }
    switch (style_) {
    case UITableViewCellStyleSubtitle:
        layoutSubtitle(content, textX);
        break;
    case UITableViewCellStyleValue1:
        layoutValue1(content, textX);
        break;
    case UITableViewCellStyleValue2:
        layoutValue2(content);
        break;
    default:
        layoutDefault(content, textX);
        break;
    }
}

void UITableViewCell::layoutDefault(CGRect content, double textX) {
    if (textLabel_)
        textLabel_->setFrame(CGRectMake(textX, 0, std::max(0.0, content.size.width - textX - kMargin), content.size.height));
}

// Empty labels count as zero height. With heights 20 and 15 in a 44-point row, top is 4.5 and the
// detail starts at 24.5; if the two exceed the row, top stops at 0 and the excess runs off the
// bottom.
void UITableViewCell::layoutSubtitle(CGRect content, double textX) {
    double width = std::max(0.0, content.size.width - textX - kMargin);
    bool hasText = textLabel_ && !textLabel_->displayedText().empty();
    bool hasDetail = detailTextLabel_ && !detailTextLabel_->displayedText().empty();
    double textH = hasText ? textLabel_->sizeThatFits({width, 0}).height : 0;
    double detailH = hasDetail ? detailTextLabel_->sizeThatFits({width, 0}).height : 0;
    // The two lines are centred together; a lone line is centred alone.
    double top = std::max(0.0, (content.size.height - textH - detailH) / 2);
    if (textLabel_) textLabel_->setFrame(CGRectMake(textX, top, width, textH));
    if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(textX, top + textH, width, detailH));
}

// The detail is measured first and the label gets what is left. At width 320 with textX 15, an
// 80-point detail sits at 225 and the label is 200 wide, ending 10 points before it. Without
// detail text the gap is dropped and the label reaches 305.
void UITableViewCell::layoutValue1(CGRect content, double textX) {
    double right = content.size.width - kMargin;
    double detailW = 0;
    if (detailTextLabel_ && !detailTextLabel_->displayedText().empty())
        detailW = std::min(detailTextLabel_->sizeThatFits({0, 0}).width, std::max(0.0, right - textX));
    double detailX = right - detailW;
    if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(detailX, 0, detailW, content.size.height));
    double textRight = detailW > 0 ? detailX - kValueGap : right;
    if (textLabel_) textLabel_->setFrame(CGRectMake(textX, 0, std::max(0.0, textRight - textX), content.size.height));
}

void UITableViewCell::layoutValue2(CGRect content) {
    double column = std::max(0.0, content.size.width * 0.25);
    if (textLabel_) textLabel_->setFrame(CGRectMake(kMargin, 0, std::max(0.0, column - kMargin), content.size.height));
    double detailX = column + 6;
    if (detailTextLabel_)
        detailTextLabel_->setFrame(
            CGRectMake(detailX, 0, std::max(0.0, content.size.width - detailX - kMargin), content.size.height));
}
