/*
 * Pairs a section and a row into a value object that can be ordered. compare holds the one
 * definition of the order, and isEqual and indexPathsEqual rest on it, so equality and sorting
 * agree. Both numbers are stored as given, without a range check.
 */
#include "platform/uikit/NSIndexPath.h"

OBJC_CLASS_DEFINE(NSIndexPath, objc::NSObject)

namespace {
objc::Strong<objc::Object> classIndexPathForRow(objc::Object*, objc::SEL, long row, long section) {
    return NSIndexPath::indexPathForRow(row, section);
}
} // namespace

void NSIndexPath::registerMethods(objc::ClassBuilder<NSIndexPath>& b) {
    b.method<&NSIndexPath::section>("section");
    b.method<&NSIndexPath::row>("row");
    b.method<&NSIndexPath::row>("item");
    b.method<&NSIndexPath::compare>("compare:");
    b.method<&NSIndexPath::isEqual>("isEqual:");
    b.classMethod("indexPathForRow:inSection:", &classIndexPathForRow);
}

objc::Strong<NSIndexPath> NSIndexPath::indexPathForRow(long row, long section) {
    auto p = objc::make<NSIndexPath>();
    p->row_ = row;
    p->section_ = section;
    return p;
}

long NSIndexPath::compare(const NSIndexPath* other) const {
    if (!other) return 1;
    // Compared rather than subtracted, so that extreme values cannot overflow. Section decides
    // first: section 0, row 9 comes before section 1, row 0.
    if (section_ != other->section_) return section_ < other->section_ ? -1 : 1;
    if (row_ != other->row_) return row_ < other->row_ ? -1 : 1;
    return 0;
}

bool NSIndexPath::isEqual(const objc::Object* other) const {
    const NSIndexPath* p = objc::cast<NSIndexPath>(const_cast<objc::Object*>(other));
    return p && compare(p) == 0;
}

bool indexPathsEqual(const NSIndexPath* a, const NSIndexPath* b) {
    if (!a || !b) return a == b;
    return a->compare(b) == 0;
}
