#pragma once
// devicectl's one way to SpringBoard: a request on the device's control socket, its reply
// printed, and the one message for a device that does not run.
#include "platform/springboard/ControlProtocol.h"

#include <optional>
#include <string>

namespace devicectl {

// Asks SpringBoard one request; nullopt when it does not answer within timeout seconds.
std::optional<sbcontrol::Reply> ask(const std::string& root, const std::string& line, double timeout = 30);
// Asks SpringBoard one request. While it does not answer but the device's supervisor
// runs (bringing SpringBoard back after a respring or a crash), asks again until timeout
// seconds have passed; nullopt when no SpringBoard answered by then.
std::optional<sbcontrol::Reply> askAcrossRestarts(const std::string& root, const std::string& line, double timeout);

// Prints a reply's fields, one a line, and returns 0; for an error reply or none, says
// why on standard error and returns 1. No reply from a device that does not run is
// reported as notRunning().
int printReply(const std::optional<sbcontrol::Reply>& reply, const std::string& root);
// Says that the device at root does not run, and how to start it; returns 1.
int notRunning(const std::string& root);
// Whether the device's supervisor runs.
bool isRunning(const std::string& root);

} // namespace devicectl
