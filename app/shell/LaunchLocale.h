#pragma once
// The locale the app starts with: gettext finds the bundle's English string table only
// when the process has a real locale and English is in the LANGUAGE list.
#include <string>
#include <string_view>

namespace app {

// True for the message locales under which gettext ignores LANGUAGE ("C", "POSIX", or
// none); the app then switches to C.UTF-8.
bool localeIgnoresLanguageList(std::string_view messagesLocale);

// The LANGUAGE list to run with: the user's, with English last as the table the bundle
// has; just "en" when there is none.
std::string launchLanguages(std::string_view current);

} // namespace app
