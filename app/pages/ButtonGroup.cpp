#include "app/pages/ButtonGroup.h"

namespace app {

GroupAlphas groupAlphas(GroupState state) {
    switch (state) {
    case GroupState::Empty:
        return {1, 0, 0, 0};
    case GroupState::Pending:
        return {0, 1, 1, 0};
    case GroupState::Saved:
        return {0, 0, 0, 1};
    }
    return {};
}

GroupAction groupAction(long tag) {
    switch (tag) {
    case 0:
        return GroupAction::Choose;
    case 1:
        return GroupAction::Save;
    case 2:
        return GroupAction::Cancel;
    case 3:
        return GroupAction::Delete;
    default:
        return GroupAction::None;
    }
}

GroupSetup groupSetup(GroupKind kind, const PageProfile& p) {
    switch (kind) {
    case GroupKind::Picture:
        return {kind,    kPhotoLibraryKey, true,      kDeletePhotoKey, kPhotoSavedKey,
                nullptr, "photoLibrary:",  p.picture, false,           PageRow::Picture};
    case GroupKind::BackgroundColor:
        return {kind,          p.colorButtonTitle,    false,   kDeleteColorKey, kColorSavedKey,
                "colorPicker", "performColorPicker:", p.color, false,           PageRow::Color};
    case GroupKind::TextColor:
        return {kind,
                kTextColorTitle,
                false,
                kDeleteTextColorKey,
                kColorSavedKey,
                "textColorPicker",
                "performTextColorPicker:",
                p.textColor,
                true,
                PageRow::TextColor};
    }
    return {};
}

GroupOutcome ButtonGroup::moveTo(GroupState next, bool animated, bool clearsPending) {
    state_ = next;
    GroupOutcome o;
    o.alphas = groupAlphas(next);
    o.animated = animated;
    o.clearsPending = clearsPending;
    return o;
}

GroupOutcome ButtonGroup::valueArrived() {
    // Only the tag-0 button's alpha changes hands with Save and Cancel; Delete is
    // hidden in every state a value can arrive in.
    return moveTo(GroupState::Pending, kind_ != GroupKind::Picture, false);
}

GroupOutcome ButtonGroup::saved(bool written) {
    if (!written) {
        // A failed save while Pending keeps alphas 0/1/1/0 and clearsPending false, so the chosen
        // value survives and Save can be tapped again.
        GroupOutcome o = moveTo(state_, false, false);
        o.alert = PageAlert::ErrorSaving;
        return o;
    }
    GroupOutcome o = moveTo(GroupState::Saved, true, false);
    o.alert = PageAlert::Saved;
    return o;
}

GroupOutcome ButtonGroup::cancelled() { return moveTo(GroupState::Empty, true, true); }

GroupOutcome ButtonGroup::deleted(bool removed) {
    if (!removed) {
        GroupOutcome o = moveTo(state_, false, false);
        o.alert = PageAlert::ErrorDeleting;
        return o;
    }
    // Deleting ends as cancelling does: the preview reset waits until the fade is over.
    return moveTo(GroupState::Empty, true, true);
}

} // namespace app
