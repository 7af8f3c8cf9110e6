#pragma once
// The position of a row in a sectioned list: a section and a row within it.
#include "platform/objc/Runtime.h"

class NSIndexPath : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSIndexPath)
public:
    NSIndexPath() = default;

    // Class-level "indexPathForRow:inSection:".
    static objc::Strong<NSIndexPath> indexPathForRow(long row, long section);

    // "section", "row" (and "item", the same as row).
    long section() const { return section_; }
    long row() const { return row_; }

    // "compare:": -1, 0 or 1 ordering by section, then row; null orders first.
    long compare(const NSIndexPath* other) const;
    // "isEqual:": true for an index path with the same section and row.
    bool isEqual(const objc::Object* other) const;

private:
    long section_ = 0; // the section's index
    long row_ = 0;     // the row's index within the section
};

// Null-tolerant equality of two index paths (both null counts as equal).
bool indexPathsEqual(const NSIndexPath* a, const NSIndexPath* b);
