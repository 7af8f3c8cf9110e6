#pragma once
// devicectl's commands as data: main() refuses a command that is not here and takes
// each command's options from its entry, and the build writes the shell completion
// from the same entries, so the two cannot disagree.
#include <string>
#include <string_view>
#include <vector>

namespace devicectl {

// What a command's free arguments are, for completion.
enum class ArgumentKind {
    None,      // nothing worth completing (numbers, text)
    Words,     // one of the entry's words
    File,      // a file on the host
    Setting,   // a word, then a preference name (prefs set|unset NAME), then a file (a picture)
    Bundle,    // an installed app's bundle identifier
};

struct CommandInfo {
    std::string name;                  // the command word
    std::vector<std::string> flags;    // options that stand alone
    std::vector<std::string> valued;   // options that take the next argument as their value
    std::vector<std::string> words;    // the words its first argument may be (Words, Setting)
    ArgumentKind argument = ArgumentKind::None;  // what its other arguments are
};

// Every command, in the order of the usage text.
const std::vector<CommandInfo>& commandTable();
// The entry of a command word; null for an unknown one.
const CommandInfo* findCommand(std::string_view name);

} // namespace devicectl
