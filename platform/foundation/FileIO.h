#pragma once
// The one worker behind every file operation of the platform (NSString, NSData,
// NSFileManager, NSBundle): whole-file reads of regular files and atomic
// replacement. All paths here are host paths (see device::path).
#include <cstddef>
#include <fcntl.h>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fileio {

// The largest text file the platform reads whole (preference texts, property
// lists, bundles' Info.plist, the speech template), in bytes: a build setting.
size_t maxTextFileBytes();
// The largest other file it reads whole (NSData, the speech journal), in bytes.
size_t maxDataFileBytes();

// The whole content of a regular file of at most maxBytes bytes; nothing for a
// missing entry, an error, a larger file, or anything that is not a regular file
// (directory, FIFO, socket, device node). It never blocks: the file is opened
// non-blocking and checked with fstat before the first read. A symbolic link is
// followed to its target. The buffer grows with the bytes actually read, never
// from the size the file claims, and reading stops one byte past maxBytes.
std::optional<std::vector<unsigned char>> readRegularFile(const std::string& hostPath, size_t maxBytes);
// The same, as text bytes (no decoding).
std::optional<std::string> readRegularFileText(const std::string& hostPath, size_t maxBytes);
// The same for a path relative to a directory descriptor (AT_FDCWD for the current directory).
std::optional<std::vector<unsigned char>> readRegularFileAt(int dir, const char* path, size_t maxBytes);
std::optional<std::string> readRegularFileTextAt(int dir, const char* path, size_t maxBytes);

// The flags a whole-file read opens with: it never blocks on a FIFO or device.
inline constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// The same read of a descriptor opened with kReadFlags (device::Location::open), which
// it closes; nothing for -1.
std::optional<std::vector<unsigned char>> readOpenedFile(int fd, size_t maxBytes);
std::optional<std::string> readOpenedFileText(int fd, size_t maxBytes);

// Replaces hostPath with bytes, atomically: a temporary file named
// temporaryNamePrefix(name) + six random characters is created exclusively in
// the same folder, written, fsync'ed, given mode 0644 and renamed over the
// target, and the folder is fsync'ed so that the new name survives a power loss.
// Before that, temporaries of killed writers older than kStaleTemporarySeconds
// are removed from the folder. A symbolic link at the target is replaced, never followed. On any
// failure (missing folder, no permission, full disk, a directory at the target)
// the target is untouched, the temporary file is removed and the result is false.
bool writeFileAtomically(const std::string& hostPath, std::span<const unsigned char> bytes);
bool writeFileAtomically(const std::string& hostPath, std::string_view text);
// The same for a path relative to a directory descriptor (AT_FDCWD for the current directory).
bool writeFileAtomicallyAt(int dir, const char* path, std::span<const unsigned char> bytes);
bool writeFileAtomicallyAt(int dir, const char* path, std::string_view text);

// How old a temporary file must be before another writer (or boot) removes it as a killed writer's.
inline constexpr double kStaleTemporarySeconds = 60;

// ".<name>.tmp-": the start of a temporary file's name for the target <name>
// (a very long name is cut so that the whole stays within NAME_MAX).
std::string temporaryNamePrefix(const std::string& name);
// True for a name of the form ".<something>.tmp-XXXXXX" (six characters of [A-Za-z0-9]).
bool isTemporaryName(std::string_view name);
// Removes the temporary files left in dir by writers that were killed before
// their rename: regular files whose name isTemporaryName() and that were last
// changed at least minAgeSeconds ago (0 removes them all; a writer still running
// then sees its write fail). The number removed.
size_t removeStaleTemporaries(const std::string& hostDir, double minAgeSeconds = 0);
// The same for a folder relative to a directory descriptor (AT_FDCWD: as a host path).
size_t removeStaleTemporariesAt(int dirFd, const std::string& folder, double minAgeSeconds = 0);

} // namespace fileio
