#pragma once
// An advisory lock on a folder, so that one program at a time changes a configuration: the
// update holds it from the build to the updater's end, and a build or an import from the
// command line waits for nobody and refuses while it is held.
#include <filesystem>
#include <optional>
#include <string>

namespace telvan {

class FolderLock
{
public:
    // The same lock on a file of its own (made when missing), for what is not a folder: the job
    // file and the updater, which one update at a time may use.
    static std::optional<FolderLock> tryLockFile(const std::filesystem::path& lockFile,
                                                 std::string& failure);
    // Takes the lock on `folder` without waiting; nothing when another program holds it
    // (`failure` empty) or the folder cannot be opened (the system's reason in `failure`).
    static std::optional<FolderLock> tryLock(const std::filesystem::path& folder,
                                             std::string& failure);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    explicit FolderLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
};

} // namespace telvan
