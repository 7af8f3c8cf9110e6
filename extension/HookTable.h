#pragma once
// The extension's hook table: every method it replaces in SpringBoard's
// notification classes or adds to them, in installation order, and the
// installation that the library's initialiser runs once.
#include "platform/objc/Runtime.h"

#include <array>

namespace parlume {

enum class HookKind {
    Replaced,
    Added
};

struct HookRow {
    const char* className;    // SpringBoard's class, looked up by name
    const char* selector;     // the exact selector text
    HookKind kind;            // replace the method or add it
    bool classLevel;          // on the class's metaclass: a class-level method
    objc::IMP implementation; // the extension's function
    const char* encoding;     // the type encoding of an added method; null for a replaced one
    objc::IMP* previous;      // where a replaced method's previous implementation goes
};

inline constexpr size_t kHookCount = 28;

// The 28 rows, in installation order.
const std::array<HookRow, kHookCount>& hookTable();

// What installHooks() did with each row.
enum class RowOutcome {
    Installed,          // replaced, or added
    ClassMissing,       // no class of that name: skipped
    MethodMissing,      // a replaced row whose method the class does not have: skipped
    TypeMismatch,       // a replaced row whose method has other argument or result types: skipped
    AlreadyImplemented, // an added row whose class has its own method: the class's method stays
};

// Installs one row: looks the class up by name (its metaclass for a class-level
// row), then replaces or adds the method.
RowOutcome installRow(const HookRow& row);

// Installs every row, once per process; later calls return the first outcome.
// Rows of a missing class are skipped, and so is a replacement whose method
// takes other types than the extension's function, which could not be called
// safely; the other rows are still installed.
const std::array<RowOutcome, kHookCount>& installHooks();

} // namespace parlume
