#pragma once
// Reading whole files and replacing files without ever leaving a truncated one behind.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace telvan {

// The outcome of a save: empty `failure` when the file was written.
struct SaveResult
{
    // Why the save failed, in the system's words ("No space left on device").
    std::string failure;

    operator bool() const { return failure.empty(); }
};

// Writes `bytes` to a temporary file in the target's folder, flushes it to disk, then renames it
// over the target. On failure the previous target is left as it was.
SaveResult writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Why nothing may be written at `target`: something other than a regular file stands there (a
// folder, a FIFO, a device, a socket or a symbolic link). Empty when it is missing or a regular
// file. Outputs the user names are checked with it before anything is written.
std::string notAnOutputFile(const std::filesystem::path& target);

// Writes `bytes` to `path` (created or truncated) and flushes them to disk.
SaveResult writeFileSynced(const std::filesystem::path& path, std::string_view bytes);

// Flushes a folder's entries (names created, renamed or removed in it) to disk.
SaveResult syncFolder(const std::filesystem::path& folder);

enum class ReadStatus { Read, Missing, Unreadable };

struct FileBytes
{
    ReadStatus status = ReadStatus::Missing;
    std::string bytes;
    // Why the file could not be read: the system's error text, or what stands in its place.
    std::string reason;

    explicit operator bool() const { return status == ReadStatus::Read; }
};

// Reads at most `maxBytes` of a regular file, following symbolic links, without ever blocking.
// Missing when nothing stands at the path (a dangling link included); Unreadable when the
// file cannot be opened or read, when a symbolic link loops, or when a folder, FIFO, device or
// socket stands in its place; such a file is never opened.
FileBytes readRegularFile(const std::filesystem::path& path,
                          std::size_t maxBytes = static_cast<std::size_t>(-1));

// The system's text for an error number.
std::string systemErrorText(int errorNumber);

} // namespace telvan
