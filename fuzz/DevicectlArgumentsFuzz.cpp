// devicectl's argument check on any command line: the input is split at NUL bytes into
// words, the first naming the command. Whatever the words, the check either refuses them
// with a reason or leaves options that are the entry's and free arguments within its
// bounds and of its kind.
#include "tools/devicectl/CommandTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == 0) words.emplace_back();
        else words.back() += static_cast<char>(data[i]);
    }
    // Mostly a real command, so that the checks past the name are reached.
    const std::vector<devicectl::CommandInfo>& table = devicectl::commandTable();
    const devicectl::CommandInfo* command = devicectl::findCommand(words[0]);
    if (!command && !words[0].empty()) command = &table[static_cast<unsigned char>(words[0][0]) % table.size()];
    if (!command) return 0;
    std::vector<std::string> args(words.begin() + 1, words.end());
    devicectl::Arguments checked;
    std::string why;
    if (!devicectl::checkArguments(*command, args, &checked, &why)) {
        if (why.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    for (const auto& [option, value] : checked.options) {
        bool listed = std::count(command->flags.begin(), command->flags.end(), option) +
                      std::count(command->valued.begin(), command->valued.end(), option);
        if (!listed) std::abort();
    }
    if (command->maxArguments < 0) return 0;
    auto count = static_cast<int>(checked.free.size());
    bool replaced = !command->instead.empty() && checked.has(command->instead);
    if (replaced || command->maxArguments == 0) {
        if (count != 0) std::abort();
        return 0;
    }
    if (count < command->minArguments || count > command->maxArguments) std::abort();
    if (command->numbers)
        for (const std::string& a : checked.free)
            if (!devicectl::isNumber(a)) std::abort();
    if (command->onlyWords && std::find(command->words.begin(), command->words.end(), checked.free[0]) == command->words.end())
        std::abort();
    return 0;
}
