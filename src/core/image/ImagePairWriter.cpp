#include "image/ImagePairWriter.h"

#include "base/Paths.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace telvan {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStagingPrefix = ".bin-new-";
constexpr std::string_view kRetiredPrefix = ".bin-old-";

fs::path uniqueSibling(const fs::path& projectDir, std::string_view prefix)
{
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const long long process = 0;
#else
    const long long process = ::getpid();
#endif
    return projectDir /
           (std::string(prefix) + std::to_string(process) + "-" + std::to_string(counter++));
}

std::string_view asText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Moves what else a retired bin held into `bin`, then removes it with its pair.
void retire(const fs::path& folder, const fs::path& bin)
{
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path name = entry->path().filename();
        if (name == kBank1FileName || name == kBank2FileName)
            continue;
        std::error_code ignored;
        if (!fs::exists(fs::symlink_status(bin / name, ignored)))
            fs::rename(entry->path(), bin / name, ignored);
    }
    fs::remove_all(folder, error);
}

// Puts back what an interrupted replacement left: a bin set aside but not replaced comes back,
// every other leftover folder is retired.
void cleanLeftovers(const fs::path& projectDir, const fs::path& bin)
{
    std::vector<fs::path> staging;
    std::vector<fs::path> retired;
    std::error_code error;
    for (fs::directory_iterator entry(projectDir, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code typeError;
        if (!entry->is_directory(typeError) || entry->is_symlink(typeError))
            continue;
        const std::string name = pathToUtf8(entry->path().filename());
        if (name.starts_with(kStagingPrefix))
            staging.push_back(entry->path());
        else if (name.starts_with(kRetiredPrefix))
            retired.push_back(entry->path());
    }
    std::error_code ignored;
    if (!retired.empty() && !fs::exists(fs::symlink_status(bin, ignored))) {
        fs::rename(retired.back(), bin, ignored);
        if (!ignored)
            retired.pop_back();
    }
    for (const std::vector<fs::path>* list : {&staging, &retired})
        for (const fs::path& folder : *list)
            retire(folder, bin);
}

enum class SwapKind { Renamed, Exchanged, SetAside };

// Exchanges the names of two folders in one step; false where the system cannot.
bool exchangeNames(const fs::path& a, const fs::path& b, int& error)
{
#if defined(__linux__)
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    error = errno;
#else
    error = ENOSYS;
#endif
    return false;
}

bool exchangeUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

} // namespace

const char* pairStepName(PairStep step)
{
    switch (step) {
    case PairStep::CleanLeftovers:
        return "clean leftovers";
    case PairStep::CreateStaging:
        return "create staging folder";
    case PairStep::WriteBank1:
        return "write bank1.bin";
    case PairStep::WriteBank2:
        return "write bank2.bin";
    case PairStep::SyncStaging:
        return "sync staging folder";
    case PairStep::SetAside:
        return "set aside";
    case PairStep::Swap:
        return "swap";
    case PairStep::SyncProject:
        return "sync project folder";
    case PairStep::RetireOld:
        return "retire old pair";
    }
    return "";
}

std::optional<std::string> writeImagePair(const fs::path& projectDir,
                                          std::span<const std::uint8_t> bank1,
                                          std::span<const std::uint8_t> bank2,
                                          const PairWriteOptions& options)
{
    const fs::path bin = projectDir / kBinFolder;
    const auto injected = [&](PairStep step) -> std::optional<std::string> {
        return options.beforeStep ? options.beforeStep(step) : std::nullopt;
    };
    const auto failure = [](const fs::path& what, const std::string& reason) {
        return pathToUtf8(what) + ": " + reason;
    };

    // A bin that is a link or a file is never followed, exchanged or emptied: what it points at
    // belongs to someone else.
    std::error_code error;
    const fs::file_status binStatus = fs::symlink_status(bin, error);
    if (fs::is_symlink(binStatus))
        return failure(bin, "it is a symbolic link, not a folder; remove or rename it");
    if (fs::exists(binStatus) && !fs::is_directory(binStatus))
        return failure(bin, "a file stands where the folder should be; remove or rename it");
    if (auto fault = injected(PairStep::CleanLeftovers))
        return failure(bin, *fault);
    cleanLeftovers(projectDir, bin);

    const fs::path staging = uniqueSibling(projectDir, kStagingPrefix);
    if (auto fault = injected(PairStep::CreateStaging))
        return failure(staging, *fault);
    if (!fs::create_directory(staging, error) || error)
        return failure(staging, error ? error.message() : "it already exists");

    // Any failure before the swap leaves bin untouched; the fresh folder goes.
    const auto abandon = [&](const fs::path& what, const std::string& reason) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return failure(what, reason);
    };
    const std::pair<PairStep, std::pair<const char*, std::span<const std::uint8_t>>> files[] = {
        {PairStep::WriteBank1, {kBank1FileName, bank1}},
        {PairStep::WriteBank2, {kBank2FileName, bank2}}};
    for (const auto& [step, file] : files) {
        if (auto fault = injected(step))
            return abandon(bin / file.first, *fault);
        if (SaveResult written = writeFileSynced(staging / file.first, asText(file.second));
            !written)
            return abandon(bin / file.first, written.failure);
    }
    if (auto fault = injected(PairStep::SyncStaging))
        return abandon(staging, *fault);
    if (SaveResult synced = syncFolder(staging); !synced)
        return abandon(staging, synced.failure);

    // Where the names can be exchanged, the old bin and the fresh folder swap in one step; else
    // the old bin is set aside first (a kill between the two renames is mended by the next call).
    const bool binExists = fs::exists(fs::symlink_status(bin, error));
    SwapKind swap = SwapKind::Renamed;
    fs::path setAside;
    const auto restoreSetAside = [&] {
        std::error_code ignored;
        if (swap == SwapKind::SetAside)
            fs::rename(setAside, bin, ignored);
    };
    // Renames the old bin aside; false when it could not (`error` says why).
    const auto setAsideOld = [&] {
        setAside = uniqueSibling(projectDir, kRetiredPrefix);
        fs::rename(bin, setAside, error);
        if (error)
            return false;
        swap = SwapKind::SetAside;
        return true;
    };
    if (auto fault = injected(PairStep::SetAside))
        return abandon(bin, *fault);
    const bool exchange = options.exchangeNames && binExists;
    if (binExists && !options.exchangeNames && !setAsideOld())
        return abandon(bin, error.message());
    if (auto fault = injected(PairStep::Swap)) {
        restoreSetAside();
        return abandon(bin, *fault);
    }
    int exchangeError = 0;
    if (exchange && exchangeNames(staging, bin, exchangeError)) {
        swap = SwapKind::Exchanged;
    } else {
        if (exchange && !exchangeUnsupported(exchangeError))
            return abandon(bin, systemErrorText(exchangeError));
        if (exchange && !setAsideOld())
            return abandon(bin, error.message());
        fs::rename(staging, bin, error);
        if (error) {
            const std::string reason = error.message();
            restoreSetAside();
            return abandon(bin, reason);
        }
    }
    const auto putBack = [&] {
        std::error_code ignored;
        int ignoredError = 0;
        if (swap == SwapKind::Exchanged) {
            exchangeNames(staging, bin, ignoredError);
            return;
        }
        fs::rename(bin, staging, ignored);
        restoreSetAside();
    };

    std::optional<std::string> syncFault = injected(PairStep::SyncProject);
    if (!syncFault)
        if (SaveResult synced = syncFolder(projectDir); !synced)
            syncFault = synced.failure;
    if (syncFault) {
        putBack();
        return abandon(projectDir, *syncFault);
    }

    // The new pair is in place and on disk; what follows only tidies up, and a failure there is
    // mended by the next call.
    if (injected(PairStep::RetireOld))
        return std::nullopt;
    if (swap == SwapKind::Exchanged)
        retire(staging, bin);
    else if (swap == SwapKind::SetAside)
        retire(setAside, bin);
    return std::nullopt;
}

} // namespace telvan
