#pragma once
// Messages of this program that the numbered text table has no entry for. They are English only:
// the table is fixed at 1500 entries, and its free entries stay blank for language files.
#include <string>
#include <string_view>

namespace telvan {

inline constexpr std::string_view kFileUnreadableText =
    "This file could not be read, it is not well-formed XML. The default values are shown; "
    "nothing is written unless you confirm with OK.";
inline constexpr std::string_view kFileNotSavedText =
    "This file could not be saved; the previous file is unchanged.";

// `text`, then the file's name on a line of its own.
inline std::string withFileName(std::string_view text, const std::string& fileName)
{
    return std::string(text) + "\n\n" + fileName;
}

} // namespace telvan

namespace telvan {

// Image build errors; each names the file it concerns.
inline constexpr std::string_view kBuildFileUnreadable =
    "is not well-formed XML and cannot be read.";
inline constexpr std::string_view kBuildNoRoot = "holds no document element.";
inline constexpr std::string_view kBuildNoSection = "has no section ";
inline constexpr std::string_view kBuildTooManyRules = "enables more rules than the device holds: ";
inline constexpr std::string_view kBuildAttributeMissing = "the attribute is missing: ";
inline constexpr std::string_view kBuildAttributeNotInteger = "the attribute is not an integer: ";
inline constexpr std::string_view kBuildRow = "row ";
inline constexpr std::string_view kImageNotWritten = "The device image could not be written: ";

} // namespace telvan

namespace telvan {

inline constexpr std::string_view kAccessTooManyRows =
    "the section holds more rules than the table; the rows beyond it are not shown and will be "
    "dropped when you confirm with OK. Rules shown: ";
inline constexpr std::string_view kAccessReadNote =
    "The rows read before a fault are shown; nothing is written unless you confirm with OK.";

} // namespace telvan

namespace telvan {

inline constexpr std::string_view kUpdaterNotStarted = "The updater could not be started: ";

} // namespace telvan
