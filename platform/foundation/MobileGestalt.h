#pragma once
// Questions about the device.
#include "platform/foundation/NSString.h"

#include <string_view>

// The device path of the file that holds the device's name ("ComputerName").
inline constexpr std::string_view kComputerNameDevicePath = "/var/mobile/Library/Preferences/ComputerName";

// "ComputerName": the text of kComputerNameDevicePath (UTF-8, trailing
// whitespace dropped) when it is set, else the host name. Null for questions
// it does not know.
objc::Strong<NSString> MGCopyAnswer(std::string_view question);
