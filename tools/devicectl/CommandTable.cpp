#include "CommandTable.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace devicectl {

const std::vector<CommandInfo>& commandTable() {
    using K = ArgumentKind;
    static const std::vector<CommandInfo> table = {
        {"boot",
         {"--window", "--no-extension", "--notification-server", "--replace", "--hold-banners", "--foreground"},
         {"--scale"},
         {},
         K::None},
        {"shutdown", {}, {}, {}, K::None},
        {"post", {}, {"--app", "--title", "--message"}, {}, K::None},
        {"lock", {}, {}, {}, K::None},
        {"unlock", {}, {}, {}, K::None},
        {"nc", {}, {}, {"open", "close"}, K::Words, 1, 1, "nc needs open or close", false, true},
        {"scroll", {}, {}, {}, K::None, 1, 1, "scroll needs DY, in points", true},
        {"clear", {}, {}, {}, K::None},
        {"dismiss", {}, {}, {}, K::None},
        {"tap", {}, {"--text", "--index"}, {}, K::None, 2, 3, "tap needs X Y [COUNT]", true, false, "--text"},
        {"drag", {}, {}, {}, K::None, 4, 4, "drag needs X1 Y1 X2 Y2", true},
        {"screenshot", {}, {}, {}, K::File, 1, 1, "screenshot needs FILE.png"},
        {"respring", {}, {}, {}, K::None},
        {"spoken", {}, {"--since"}, {}, K::None},
        {"status", {}, {}, {}, K::None},
        {"wait-idle", {}, {"--timeout"}, {}, K::None},
        {"prefs", {}, {}, {"set", "unset"}, K::Setting, 0, -1},
        {"launch", {}, {}, {}, K::Bundle, 1, 1, "launch needs BUNDLE_ID"},
        {"home", {}, {}, {}, K::None},
        {"type", {}, {}, {}, K::None, 1, 1, "type needs TEXT"},
        {"key", {}, {}, {"return", "backspace", "escape", "home"}, K::Words, 1, 1, "key needs return, backspace, escape or home"},
        {"press", {}, {}, {}, K::None, 1, 1, "press needs KEY"},
        {"ui", {"--json"}, {}, {}, K::None},
    };
    return table;
}

const CommandInfo* findCommand(std::string_view name) {
    for (const CommandInfo& c : commandTable())
        if (c.name == name) return &c;
    return nullptr;
}

bool isNumber(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

namespace {

// Sets the reason of a usage error from its parts; false.
bool refuse(std::string* why, std::initializer_list<std::string_view> parts) {
    why->clear();
    for (std::string_view p : parts) why->append(p);
    return false;
}

} // namespace

bool checkArguments(const CommandInfo& command, const std::vector<std::string>& args, Arguments* out, std::string* why) {
    auto listed = [](const std::vector<std::string>& list, const std::string& a) {
        return std::find(list.begin(), list.end(), a) != list.end();
    };
    bool takesOptions = !command.flags.empty() || !command.valued.empty();
    *out = {};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (listed(command.flags, a)) {
            out->options[a].assign(1, '1'); // (assigning "1" trips GCC 12's -Wrestrict, wrongly)
        } else if (listed(command.valued, a)) {
            if (i + 1 >= args.size()) return refuse(why, {a, " needs a value"});
            out->options[a] = args[++i];
        } else if (takesOptions && a.rfind("-", 0) == 0 && !isNumber(a)) {
            return refuse(why, {"unknown option ", a});
        } else {
            out->free.push_back(a);
        }
    }
    if (command.maxArguments < 0) return true;
    const std::vector<std::string>& free = out->free;
    bool replaced = !command.instead.empty() && out->has(command.instead);
    int count = static_cast<int>(free.size());
    if (replaced || command.maxArguments == 0) {
        if (free.empty()) return true;
        return takesOptions ? refuse(why, {"unexpected argument ", free[0]}) : refuse(why, {command.name, " takes no arguments"});
    }
    if (count < command.minArguments || count > command.maxArguments) return refuse(why, {command.needs});
    if (command.numbers)
        for (const std::string& a : free)
            if (!isNumber(a)) return refuse(why, {command.name, ": ", a, " is not a number"});
    if (command.onlyWords && !listed(command.words, free[0])) return refuse(why, {command.needs, ", not ", free[0]});
    return true;
}

} // namespace devicectl
