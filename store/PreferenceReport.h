#pragma once
// The preference folder explained: what each file means, whether its content is what
// the app would write, and what the extension makes of it given the other files; and
// writes checked the way the app's pages check them before saving.
#include "store/PreferenceFiles.h"
#include "store/PreferenceStore.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace store {

// One preference file as a person meets it.
struct PreferenceInfo {
    const char* path;    // full fixed path
    FileKind kind;       // how readers treat the content
    const char* meaning; // what the setting is, in a few words
    const char* word;    // the word the app writes into a marker; null for other kinds
};

// The eighteen files in the order of kPreferenceFiles.
std::span<const PreferenceInfo> preferenceInfos();
// A file by its name, with or without its extension ("BannerColour.txt", "BannerColour");
// null for anything else.
const PreferenceInfo* findPreference(std::string_view name);
// "marker", "hex colour", "alpha", "picture", "template".
const char* kindName(FileKind kind);

// A file's content and what follows from it, at the moment of the call.
struct PreferenceState {
    bool present = false; // the file system has an entry at the path
    std::string value;    // the content shown for a person: quoted and escaped text,
                          // a picture's pixel size, "absent", "unreadable"
    bool valid = true;    // the content is what the app would write (an absent file is valid)
    std::string problem;  // why it is not valid; empty when valid
    std::string effect;   // what the extension does because of this file now
};
PreferenceState describePreference(const PreferenceStore& store, const PreferenceInfo& info);

// The text the app would store for a typed value, or why the value is refused.
// Colours become six lower-case digits, alphas are kept as typed (a number from 0 to 1),
// a marker takes its word (value "on" or the word itself), a template must be ASCII.
// Pictures are not text: see setPicture.
struct TextWrite {
    std::optional<std::string> text; // what to write
    std::string reason;              // why not, when text is empty
};
TextWrite textToWrite(const PreferenceInfo& info, std::string_view value);

// Writes a text preference as the app would (atomically, in the folder, made when
// missing); an empty result on success, else the reason.
std::string setText(const PreferenceStore& store, const PreferenceInfo& info, std::string_view value);
// Decodes the picture's bytes and stores it re-encoded as PNG; an empty result on
// success, else the reason.
std::string setPicture(const PreferenceStore& store, const PreferenceInfo& info, std::span<const uint8_t> bytes);

// A text with quotes around it, backslash escapes for quotes, backslashes, control
// characters (\n, \t, \r, \0, else \xHH) and bytes outside ASCII (\xHH).
std::string quotedBytes(std::string_view bytes);

} // namespace store
