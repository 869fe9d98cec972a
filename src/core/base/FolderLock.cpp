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

std::optional<FolderLock> FolderLock::tryLock(const std::filesystem::path& folder,
                                              std::string& failure)
{
#ifdef _WIN32
    (void)folder;
    failure.clear();
    return FolderLock(-1);
#else
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        failure = systemErrorText(errno);
        return std::nullopt;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        // Held by another program: the caller says so in the user's language.
        failure = error == EWOULDBLOCK ? std::string() : systemErrorText(error);
        return std::nullopt;
    }
    failure.clear();
    return FolderLock(descriptor);
#endif
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1))
{}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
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
