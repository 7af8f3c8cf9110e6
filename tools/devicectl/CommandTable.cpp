#include "CommandTable.h"

namespace devicectl {

const std::vector<CommandInfo>& commandTable() {
    using K = ArgumentKind;
    static const std::vector<CommandInfo> table = {
        {"boot", {"--window", "--no-extension", "--notification-server", "--replace", "--hold-banners", "--foreground"}, {"--scale"}, {}, K::None},
        {"shutdown", {}, {}, {}, K::None},
        {"post", {}, {"--app", "--title", "--message"}, {}, K::None},
        {"lock", {}, {}, {}, K::None},
        {"unlock", {}, {}, {}, K::None},
        {"nc", {}, {}, {"open", "close"}, K::Words},
        {"scroll", {}, {}, {}, K::None},
        {"clear", {}, {}, {}, K::None},
        {"dismiss", {}, {}, {}, K::None},
        {"tap", {}, {"--text", "--index"}, {}, K::None},
        {"drag", {}, {}, {}, K::None},
        {"screenshot", {}, {}, {}, K::File},
        {"respring", {}, {}, {}, K::None},
        {"spoken", {}, {"--since"}, {}, K::None},
        {"status", {}, {}, {}, K::None},
        {"wait-idle", {}, {"--timeout"}, {}, K::None},
        {"prefs", {}, {}, {"set", "unset"}, K::Setting},
        {"launch", {}, {}, {}, K::Bundle},
        {"home", {}, {}, {}, K::None},
        {"type", {}, {}, {}, K::None},
        {"key", {}, {}, {"return", "backspace", "escape", "home"}, K::Words},
        {"press", {}, {}, {}, K::None},
        {"ui", {"--json"}, {}, {}, K::None},
    };
    return table;
}

const CommandInfo* findCommand(std::string_view name) {
    for (const CommandInfo& c : commandTable())
        if (c.name == name) return &c;
    return nullptr;
}

} // namespace devicectl
