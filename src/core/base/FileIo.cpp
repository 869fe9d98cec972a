/*
 * Saves and reads files through POSIX calls on Unix and standard streams on Windows, reporting
 * failures in the system's words. writeFileAtomically checks the target, writes a temporary
 * sibling with writeFileSynced, renames it over the target and then syncs the folder.
 * readRegularFile checks what stands at a path before opening it and again after, then reads it in
 * bounded chunks. notRegularFileText turns a file kind into the reason that both the reader and
 * notAnOutputFile give. On Unix, Descriptor closes each opened descriptor on every early return.
 */
#include "base/FileIo.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace telvan {

namespace fs = std::filesystem;

namespace {

// The steady-clock stamp plus the atomic counter keep two calls in one clock tick, or on different
// threads, from choosing the same name.
fs::path temporarySibling(const fs::path& target)
{
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path name = target.filename();
    name += ".tmp" + std::to_string(stamp) + "-" + std::to_string(counter++);
    return target.parent_path() / name;
}

// What stands at a path that is not a regular file, in words a user knows.
std::string notRegularFileText(fs::file_type type)
{
    // Block and character devices share one text. Every other kind, unknown included, gets the
    // general text.
    switch (type) {
    case fs::file_type::symlink:
        return "it is a symbolic link, not a regular file";
    case fs::file_type::directory:
        return "a folder stands in its place";
    case fs::file_type::fifo:
        return "it is a FIFO (named pipe), not a regular file";
    case fs::file_type::socket:
        return "it is a socket, not a regular file";
    case fs::file_type::block:
    case fs::file_type::character:
        return "it is a device, not a regular file";
    default:
        return "it is not a regular file";
    }
}

#ifndef _WIN32
std::string notRegularFileText(mode_t mode)
{
    // Maps a stat mode onto the same file kinds so both platforms share the texts. stat and fstat
    // follow links, so a symbolic link never reaches this mapping.
    return notRegularFileText(S_ISDIR(mode)    ? fs::file_type::directory
                              : S_ISFIFO(mode) ? fs::file_type::fifo
                              : S_ISSOCK(mode) ? fs::file_type::socket
                              : S_ISCHR(mode)  ? fs::file_type::character
                              : S_ISBLK(mode)  ? fs::file_type::block
                                               : fs::file_type::unknown);
}

// Closes a descriptor when it goes out of scope.
class Descriptor
{
public:
    // Takes ownership of fd; a negative value is kept but never closed.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; the error number of a failed close, else 0.
    int close()
    {
        // fd_ is cleared even when close fails, so the destructor never closes the descriptor a
        // second time.
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};
#endif

} // namespace

std::string systemErrorText(int errorNumber)
{
    // generic_category gives the standard message for an errno value.
    return std::generic_category().message(errorNumber);
}

#ifndef _WIN32

SaveResult writeFileSynced(const fs::path& path, std::string_view bytes)
{
    // The process umask narrows 0666. O_TRUNC empties an existing file, O_NOCTTY keeps a terminal
    // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of started
    // programs.
    Descriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
    if (file.get() < 0)
        return {systemErrorText(errno)};
    // write may take fewer bytes than asked, so the loop goes on from the count written, and an
    // interrupted call is retried.
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        // A zero count would make no progress, so it is reported as a full disk.
        if (count <= 0)
            return {systemErrorText(count < 0 ? errno : ENOSPC)};
        written += static_cast<std::size_t>(count);
    }
    // The data reaches the disk before close, and close's own result is checked because it can
    // still report a write error.
    if (::fsync(file.get()) != 0)
        return {systemErrorText(errno)};
    if (const int error = file.close())
        return {systemErrorText(error)};
    return {};
}

SaveResult syncFolder(const fs::path& folder)
{
    // O_DIRECTORY makes the open fail when the path is not a folder.
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0)
        return {systemErrorText(errno)};
    // Some file systems cannot sync a folder; the entries are then as safe as they can be.
    if (::fsync(directory.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
        return {systemErrorText(errno)};
    return {};
}

FileBytes readRegularFile(const fs::path& path, std::size_t maxBytes)
{
    FileBytes result;
    // Look before opening: opening a FIFO or a device can block or act on the device.
    struct stat before
    {};
    // stat follows symbolic links, so a link to a regular file is read as that file. A missing
    // path gives Missing, and every other stat error gives Unreadable.
    if (::stat(path.c_str(), &before) != 0) {
        if (errno == ENOENT) {
            result.status = ReadStatus::Missing;
            return result;
        }
        result.status = ReadStatus::Unreadable;
        result.reason = systemErrorText(errno);
        return result;
    }
    // Every return from here until the last one is a failure, so Unreadable is set once ahead of
    // them.
    result.status = ReadStatus::Unreadable;
    if (!S_ISREG(before.st_mode)) {
        result.reason = notRegularFileText(before.st_mode);
        return result;
    }
    // O_NONBLOCK keeps the open from waiting if a FIFO took the name after the stat.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        result.reason = systemErrorText(errno);
        return result;
    }
    // Something else may have taken the name between the look and the open.
    struct stat opened
    {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        result.reason = notRegularFileText(opened.st_mode);
        return result;
    }
    // st_size only sizes the reserve, capped at maxBytes. The loop goes by what read returns, so a
    // file that changes size meanwhile is still read.
    if (opened.st_size > 0)
        result.bytes.reserve(
            std::min<std::size_t>(maxBytes, static_cast<std::size_t>(opened.st_size)));
    char buffer[65536];
    // Example: with maxBytes 100000 the first read asks for 65536 and the second for 34464, then
    // the loop stops. A longer file comes back cut, still marked Read.
    while (result.bytes.size() < maxBytes) {
        const std::size_t want =
            std::min<std::size_t>(sizeof buffer, maxBytes - result.bytes.size());
        const ssize_t count = ::read(file.get(), buffer, want);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // Bytes read before the error are dropped, so a failed read never returns part of a
            // file.
            result.bytes.clear();
            result.reason = systemErrorText(errno);
            return result;
        }
        // A zero count is end of file.
        if (count == 0)
            break;
        result.bytes.append(buffer, static_cast<std::size_t>(count));
    }
    result.status = ReadStatus::Read;
    return result;
}

#else

SaveResult writeFileSynced(const fs::path& path, std::string_view bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    if (!stream)
        return {systemErrorText(errno)};
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush pushes the buffered bytes out, so a failed write shows in the stream state checked
    // next.
    stream.flush();
    if (!stream)
        return {systemErrorText(errno)};
    return {};
}

SaveResult syncFolder(const fs::path&)
{
    // No folder sync is done on this side, and success is reported.
    return {};
}

FileBytes readRegularFile(const fs::path& path, std::size_t maxBytes)
{
    FileBytes result;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // status follows links. A missing path sets no_such_file_or_directory and still counts as
    // Missing; any other error counts as Unreadable with the system's words.
    if (!fs::exists(status)) {
        result.status = error && error != std::errc::no_such_file_or_directory
                            ? ReadStatus::Unreadable
                            : ReadStatus::Missing;
        result.reason = error ? error.message() : std::string();
        return result;
    }
    result.status = ReadStatus::Unreadable;
    if (!fs::is_regular_file(status)) {
        result.reason = notRegularFileText(status.type());
        return result;
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        result.reason = systemErrorText(errno);
        return result;
    }
    char buffer[65536];
    // The stream stops at end of file, and gcount still gives the last short read. A longer file
    // is cut at maxBytes.
    while (result.bytes.size() < maxBytes && stream) {
        const std::size_t want =
            std::min<std::size_t>(sizeof buffer, maxBytes - result.bytes.size());
        stream.read(buffer, static_cast<std::streamsize>(want));
        result.bytes.append(buffer, static_cast<std::size_t>(stream.gcount()));
    }
    if (stream.bad()) {
        result.bytes.clear();
        result.reason = systemErrorText(errno);
        return result;
    }
    result.status = ReadStatus::Read;
    return result;
}

#endif

std::string notAnOutputFile(const fs::path& target)
{
    std::error_code error;
    // symlink_status does not follow links, so a link at the target is reported instead of being
    // written through. An empty result means nothing stands there, or a regular file that may be
    // replaced.
    const fs::file_status status = fs::symlink_status(target, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return error.message();
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::regular)
        return {};
    return notRegularFileText(status.type());
}

SaveResult writeFileAtomically(const fs::path& target, std::string_view bytes)
{
    std::error_code error;
    // A folder standing where the file should be is never replaced.
    if (fs::is_directory(target, error))
        return {"a folder stands in its place"};
    const fs::path temporary = temporarySibling(target);
    // A failed write removes the temporary and passes its reason on; the target is untouched.
    if (SaveResult written = writeFileSynced(temporary, bytes); !written) {
        fs::remove(temporary, error);
        return written;
    }
    // On POSIX the rename replaces the target in one step, so the target path shows either the old
    // file or the new one.
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return {error.message()};
    }
    // The new file is in place; flushing the folder's entry only makes the rename durable, and
    // its failure must not be reported as a save that left the old file.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    syncFolder(folder);
    return {};
}

} // namespace telvan
