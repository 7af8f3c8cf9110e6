#pragma once
// The speech journal's files: WAV files of 16-bit mono samples, reserved under
// the next free number, and journal lines appended with one write each so that
// lines of several processes never interleave.
#include "Speech.h"

#include <cstdint>
#include <string>
#include <vector>

namespace speech::detail {

// A RIFF/WAVE file image of mono 16-bit PCM samples.
std::string wavBytes(const std::vector<int16_t>& samples, int sampleRate);

// Writes the WAV under the lowest free "NNNN.wav" number at or above the
// folder's highest, creating the folder; the file appears whole or not at all.
// Returns its file name ("0001.wav"), or empty on failure.
std::string writeNumberedWav(const std::string& hostFolder, const std::vector<int16_t>& samples, int sampleRate);

// Keeps the folder's "NNNN.wav" files within maxFiles files and maxBytes bytes,
// removing the oldest (lowest numbers) first; the number removed.
size_t pruneWavs(const std::string& hostFolder, size_t maxFiles, unsigned long long maxBytes);

// The journal line of an entry, without its line end. Invalid UTF-8 in the text
// is replaced, so every line is valid JSON.
std::string journalLine(const SpokenEntry& e, int sampleRate, size_t sampleCount);

// Appends line + '\n' to the file with a single write (O_APPEND), creating the
// file 0644 and its folder 0755; false on failure.
bool appendLine(const std::string& hostFile, const std::string& line);

// Makes the folder and its parents, mode 0755; true when it exists afterwards.
bool makeFolders(const std::string& hostFolder);

} // namespace speech::detail
