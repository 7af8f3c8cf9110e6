#pragma once
// Gettext catalogues written out for tests: a bundle's English string table with
// just the texts a test needs.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A bundle whose English table holds only these texts: a gettext catalogue written out.
inline void writeCatalogue(const std::filesystem::path& bundle, const std::map<std::string, std::string>& texts) {
    std::map<std::string, std::string> all = texts;
    all[""] = "Content-Type: text/plain; charset=UTF-8\n"; // the header entry sorts first
    std::filesystem::create_directories(bundle / "locale/en/LC_MESSAGES");
    const uint32_t n = static_cast<uint32_t>(all.size());
    const uint32_t originals = 28, translations = originals + 8 * n;
    uint32_t at = translations + 8 * n;
    std::vector<uint32_t> words{0x950412de, 0, n, originals, translations, 0, at};
    std::string strings;
    std::vector<uint32_t> keyTable, valueTable;
    for (const auto& [key, value] : all) {
        keyTable.insert(keyTable.end(), {static_cast<uint32_t>(key.size()), at + static_cast<uint32_t>(strings.size())});
        strings += key + '\0';
    }
    for (const auto& [key, value] : all) {
        valueTable.insert(valueTable.end(), {static_cast<uint32_t>(value.size()), at + static_cast<uint32_t>(strings.size())});
        strings += value + '\0';
    }
    words.insert(words.end(), keyTable.begin(), keyTable.end());
    words.insert(words.end(), valueTable.begin(), valueTable.end());
    std::ofstream out(bundle / "locale/en/LC_MESSAGES/Localizable.mo", std::ios::binary);
    out.write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(words.size() * 4));
    out << strings;
}

} // namespace testsupport
