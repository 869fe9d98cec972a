/*
 * Replaces files by writing a temporary sibling, forcing it to disk and renaming it over the
 * target. Reads files in bounded chunks. temporarySibling and writeAndSync serve
 * writeFileAtomically only, and readFileBytes stands apart from them.
 */
#include "app/FileIo.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace telvan {

namespace fs = std::filesystem;

namespace {

fs::path temporarySibling(const fs::path& target)
{
    // The steady-clock stamp and the atomic counter together keep names distinct, even for two
    // calls in one clock tick or on different threads. Example: target a/b.xml gives
    // a/b.xml.tmp<stamp>-0.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path name = target.filename();
    name += ".tmp" + std::to_string(stamp) + "-" + std::to_string(counter++);
    // The temporary sits in the target's folder, so the rename stays within one file system.
    return target.parent_path() / name;
}

bool writeAndSync(const fs::path& path, std::string_view bytes)
{
#ifdef _WIN32
    FILE* file = _wfopen(path.c_str(), L"wb");
#else
    FILE* file = std::fopen(path.c_str(), "wb");
#endif
    if (!file)
        return false;
    // Each later step runs even after a failure, so the file is always closed; and-ing with ok
    // keeps any earlier failure.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
#ifdef _WIN32
    ok = _commit(_fileno(file)) == 0 && ok;
#else
    // The data is forced to disk before the caller renames the file.
    ok = fsync(fileno(file)) == 0 && ok;
#endif
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

} // namespace

bool writeFileAtomically(const fs::path& target, std::string_view bytes)
{
    const fs::path temporary = temporarySibling(target);
    std::error_code error;
    // The temporary is removed on every failure path, and the target is left untouched.
    if (!writeAndSync(temporary, bytes)) {
        fs::remove(temporary, error);
        return false;
    }
    // A folder standing where the file should be is never replaced.
    if (fs::is_directory(target, error)) {
        fs::remove(temporary, error);
        return false;
    }
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

std::optional<std::string> readFileBytes(const fs::path& path, std::size_t maxBytes)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    // The loop stops at maxBytes or when a read comes up short. gcount gives the bytes of that
    // last short read. With the default maxBytes the whole file is read.
    while (bytes.size() < maxBytes && stream) {
        const std::size_t want = std::min<std::size_t>(sizeof buffer, maxBytes - bytes.size());
        stream.read(buffer, static_cast<std::streamsize>(want));
        bytes.append(buffer, static_cast<std::size_t>(stream.gcount()));
    }
    // End of file sets only eof and fail, so only bad() marks a read error. A file longer than
    // maxBytes comes back cut at maxBytes.
    if (stream.bad())
        return std::nullopt;
    return bytes;
}

} // namespace telvan
