#include "app/shell/ShellLayout.h"

namespace app {

ShellLayout::ShellLayout(double w, double h, double s) : width(w), height(h), statusBar(s), navBar(s + 50) {}

CGRect ShellLayout::content() const { return CGRectMake(0, 0, width, height); }
CGRect ShellLayout::loadingTitle() const { return CGRectMake(0, statusBar + 35, width, 60); }
CGRect ShellLayout::loadingSubtitle() const { return CGRectMake(0, 92, width, 50); }
CGRect ShellLayout::navigationBar() const { return CGRectMake(0, 0, width, navBar); }
CGRect ShellLayout::navBarHairline() const { return CGRectMake(0, navBar - 1, width, 1); }
CGRect ShellLayout::navBarTitle() const { return CGRectMake(0, statusBar, width, navBar - statusBar); }
CGRect ShellLayout::navButton() const { return CGRectMake(0, statusBar, 64, 64 - statusBar); }
CGRect ShellLayout::respringBar() const { return CGRectMake(width * 7 / 8, statusBar, width / 8, navBar - statusBar); }
CGRect ShellLayout::page() const { return CGRectMake(width, navBar, width, height); }
CGRect ShellLayout::menuIcon() const { return CGRectMake(20, 50, 30, 30); }
CGRect ShellLayout::deviceName() const { return CGRectMake(20, statusBar + 10, width / 2 - 20, 100 - statusBar); }
CGRect ShellLayout::menuHeader() const { return CGRectMake(0, 0, width, 100); }
CGRect ShellLayout::menuPanel() const { return CGRectMake(0, 100, width, 302); }
CGRect ShellLayout::separator(int k) const { return CGRectMake(0, 100 + 50.0 * k, width / 2 - 20, 2); }
CGRect ShellLayout::menuRow(int k) const { return CGRectMake(0, 102 + 50.0 * k, width / 2, 48); }

double belowScreen(CGRect page, CGRect screen) {
    return std::max(0.0, page.origin.y + page.size.height - (screen.origin.y + screen.size.height));
}

} // namespace app
