/*
 * Decides from plain strings, without touching the process environment, whether a message locale
 * makes gettext skip LANGUAGE and which list to run with.
 */
#include "app/shell/LaunchLocale.h"

namespace app {

bool localeIgnoresLanguageList(std::string_view messagesLocale) {
    return messagesLocale.empty() || messagesLocale == "C" || messagesLocale == "POSIX";
}

std::string launchLanguages(std::string_view current) {
    if (current.empty() || current == "en") return "en";
    std::string list(current);
    // Already English at some place: the user's order stands.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string_view entry(list.data() + start, end - start);
        // Whole entries are compared: "de:en_GB" comes back unchanged, "de:fr" becomes "de:fr:en".
        if (entry == "en" || entry.starts_with("en_")) return list;
        start = end + 1;
    }
    return list + ":en";
}

} // namespace app
