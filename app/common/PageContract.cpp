#include "app/common/PageContract.h"

#include "platform/foundation/NSBundle.h"
#include "platform/graphics/UIColor.h"

namespace app {

std::string localized(std::string_view key) { return NSBundle::mainBundle()->localizedStringForKey(key, "", ""); }

objc::Strong<UIColor> darkBGColor() { return UIColor::colorWithWhite(kDarkBGColor.white, kDarkBGColor.alpha); }

} // namespace app
