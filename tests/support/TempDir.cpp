/*
 * Gives each TempDir a folder with a random name under the system temporary directory, and removes
 * the folder with all its contents on destruction. Beside it are helpers for tests: binary read
 * and write of whole files, filling a file system until no byte is left and freeing it again, and
 * PDF text taken from a pdftotext child process.
 */
#include "TempDir.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace telvan::test {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate =
            fs::temp_directory_path() / ("telvan-test-" + std::to_string(random()));
        // create_directory returns false when the name already exists, so a clash just draws
        // another name, up to 100 times.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Owner permissions are given back first, so that a folder a test made read-only does not stop
    // remove_all. Errors are ignored so the destructor cannot throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

void fillDisk(const fs::path& folder)
{
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Flushing after each 4096-byte block makes the write fail once space runs out. The second
    // file, written one byte at a time, then takes the last bytes too few for a whole block.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
        filler.flush();
    std::ofstream small(folder / "filler-small", std::ios::binary);
    while (small.put('x'))
        small.flush();
}

void unfillDisk(const fs::path& folder)
{
    fs::remove(folder / "filler");
    fs::remove(folder / "filler-small");
}

std::optional<std::string> pdfText(const fs::path& pdf, bool layout)
{
    const std::string command =
        std::string("pdftotext ") + (layout ? "-layout '" : "'") + pdf.string() + "' -";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    // A non-zero exit status yields nothing, even when some text was read.
    if (pclose(pipe) != 0)
        return std::nullopt;
    return text;
}

} // namespace telvan::test
