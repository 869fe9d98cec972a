#pragma once
// A fresh folder for one test, removed afterwards.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace telvan::test {

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

// Fills the file system of `folder` until no byte is left, and frees it again.
void fillDisk(const std::filesystem::path& folder);
void unfillDisk(const std::filesystem::path& folder);

// The text of a PDF as pdftotext, a program apart, reads it (with -layout when asked); nothing
// when pdftotext fails.
std::optional<std::string> pdfText(const std::filesystem::path& pdf, bool layout = true);

} // namespace telvan::test
