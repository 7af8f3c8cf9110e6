#pragma once
// The string objects the grab hooks hand out for the saved texts.
#include "platform/objc/Object.h"

#include <string_view>

class NSString;

namespace parlume {

// A string object holding text. The saved colours and alphas are the same few
// texts on every banner and cell, and strings never change once made, so the
// last few made on this thread are handed out again while their text is asked for.
objc::Strong<NSString> savedTextObject(std::string_view text);

} // namespace parlume
