#pragma once
// devicectl's commands as data: main() refuses a command that is not here and checks
// each command's options and arguments against its entry, once, before anything runs;
// the build writes the shell completion from the same entries, so the two cannot disagree.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace devicectl {

// What a command's free arguments are, for completion.
enum class ArgumentKind {
    None,    // nothing worth completing (numbers, text)
    Words,   // one of the entry's words
    File,    // a file on the host
    Setting, // a word, then a preference name (prefs set|unset NAME), then a file (a picture)
    Bundle,  // an installed app's bundle identifier
};

struct CommandInfo {
    std::string name;                           // the command word
    std::vector<std::string> flags;             // options that stand alone
    std::vector<std::string> valued;            // options that take the next argument as their value
    std::vector<std::string> words;             // the words its first argument may be (Words, Setting)
    ArgumentKind argument = ArgumentKind::None; // what its other arguments are
    int minArguments = 0;                       // free arguments (beside the options): at least
    int maxArguments = 0;                       // at most; -1 when the command checks its own (prefs)
    std::string needs = {};                     // the reason for a wrong count ("tap needs X Y [COUNT]")
    bool numbers = false;                       // the free arguments are numbers
    bool onlyWords = false;                     // the first free argument is one of words
    std::string instead = {};                   // an option that takes the free arguments' place (tap --text)
};

// A command's arguments, checked against its entry.
struct Arguments {
    std::map<std::string, std::string> options; // option -> value ("1" for a flag)
    std::vector<std::string> free;              // the others, in order

    bool has(const std::string& option) const { return options.count(option) > 0; }
};

// Every command, in the order of the usage text.
const std::vector<CommandInfo>& commandTable();
// The entry of a command word; null for an unknown one.
const CommandInfo* findCommand(std::string_view name);
// Whether a text is a whole decimal number (what the control protocol accepts).
bool isNumber(const std::string& s);
// Sorts args into options and free arguments and checks both against the entry; false
// with the reason in *why (one line, for a usage error) when they do not fit.
bool checkArguments(const CommandInfo& command, const std::vector<std::string>& args, Arguments* out, std::string* why);

} // namespace devicectl
