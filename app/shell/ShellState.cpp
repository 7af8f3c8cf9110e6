#include "app/shell/ShellState.h"

namespace app {

const MenuRow* menuRowForTag(long tag) {
    for (const MenuRow& row : kMenuRows)
        if (row.tag == tag) return &row;
    return nullptr;
}

// Relies on kMenuRows being in Page order, with values starting at 1.
const MenuRow& menuRowForPage(Page page) { return kMenuRows[static_cast<size_t>(page) - 1]; }

ShellState::ShellState(double width, std::string welcomeTitle)
    : width_(width), welcomeTitle_(std::move(welcomeTitle)), title_(welcomeTitle_) {
    pageX_.fill(width_);
}

std::string ShellState::titleForRow(const MenuRow& row) const {
    return row.page == Page::Main ? welcomeTitle_ : std::string(row.title);
}

void ShellState::apply(const PageSwitch& s) {
    // With a width of 320, the shown page goes from 320 to 0 and the hidden one from 0 to 320; for
    // the same page the two steps cancel.
    pageX_[static_cast<size_t>(s.show) - 1] -= width_;
    if (s.hide) pageX_[static_cast<size_t>(*s.hide) - 1] += width_;
}

PageSwitch ShellState::start() {
    PageSwitch s{Page::Main, std::nullopt};
    apply(s);
    page_ = Page::Main;
    return s;
}

MenuTap ShellState::settingsClicked(long tag, long tapCount) {
    MenuTap tap;
    if (tapCount != 1) return tap; // the second tap of a double tap
    if (tag == kMenuButtonTag) {
        // Every move is relative to the frame, which already holds the end of a
        // running slide: a tap mid-slide sends the content view back.
        bool wasSelected = buttonSelected_;
        buttonSelected_ = !buttonSelected_;
        tap.kind = MenuTap::Kind::MenuToggle;
        tap.buttonSelected = buttonSelected_;
        tap.contentDx = wasSelected ? -width_ / 2 : width_ / 2;
        contentX_ += tap.contentDx;
        return tap;
    }
    const MenuRow* row = menuRowForTag(tag);
    if (!row) return tap;
    tap.kind = MenuTap::Kind::RowChosen;
    tap.previousRowTag = rowTag_;
    tap.title = titleForRow(*row);
    tap.rowTag = row->tag;
    buttonSelected_ = !buttonSelected_;
    tap.buttonSelected = buttonSelected_;
    tap.respringShown = row->showsRespring;
    tap.contentDx = -width_ / 2;
    tap.pageSwitch = PageSwitch{row->page, page_};
    tap.page = row->page;

    title_ = tap.title;
    rowTag_ = row->tag;
    respringShown_ = row->showsRespring;
    contentX_ += tap.contentDx;
    apply(*tap.pageSwitch);
    page_ = row->page;
    return tap;
}

} // namespace app
