/*
 * Takes an exclusive, non-blocking flock on a folder or on a lock file and keeps the descriptor in
 * a move-only FolderLock, whose destructor closes it and so releases the lock. Both factory
 * functions open a descriptor and pass it to one helper that either locks it or closes it. On
 * Windows nothing is opened or locked, and the returned lock holds -1.
 */
#include "base/FolderLock.h"

#include "base/FileIo.h"

#include <cerrno>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace telvan {

namespace {

#ifndef _WIN32
// Takes ownership of `descriptor`: it comes back locked or is closed. A negative one means the
// open failed, so errno still holds the open's error.
std::optional<int> lockDescriptor(int descriptor, std::string& failure)
{
    if (descriptor < 0) {
        failure = systemErrorText(errno);
        return std::nullopt;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may overwrite errno.
        const int error = errno;
        ::close(descriptor);
        // Held by another program: the caller says so in the user's language.
        failure = error == EWOULDBLOCK ? std::string() : systemErrorText(error);
        return std::nullopt;
    }
    failure.clear();
    return descriptor;
}
#endif

} // namespace

std::optional<FolderLock> FolderLock::tryLockFile(const std::filesystem::path& lockFile,
                                                  std::string& failure)
{
#ifdef _WIN32
    (void)lockFile;
    failure.clear();
    return FolderLock(-1);
#else
    // A link in its place is not followed: the lock never creates a file elsewhere.
    const std::optional<int> descriptor = lockDescriptor(
        ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644), failure);
    if (!descriptor)
        return std::nullopt;
    return FolderLock(*descriptor);
#endif
}

std::optional<FolderLock> FolderLock::tryLock(const std::filesystem::path& folder,
                                              std::string& failure)
{
#ifdef _WIN32
    (void)folder;
    failure.clear();
    return FolderLock(-1);
#else
    // O_DIRECTORY makes the open fail when anything other than a folder stands at the path.
    const std::optional<int> descriptor =
        lockDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), failure);
    if (!descriptor)
        return std::nullopt;
    return FolderLock(*descriptor);
#endif
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1))
{}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        // Closes the lock held now before taking the other's descriptor. The moved-from object
        // keeps -1, so its destructor closes nothing.
        this->~FolderLock();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

FolderLock::~FolderLock()
{
#ifndef _WIN32
    if (descriptor_ >= 0)
        ::close(descriptor_); // closing the last descriptor releases the lock
#endif
}

} // namespace telvan
