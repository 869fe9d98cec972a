#pragma once
// Messages of this program that the numbered text table has no entry for. They are English only:
// the table is fixed at 1500 entries, and its free entries stay blank for language files.
#include "base/XmlFile.h"

#include <string>
#include <string_view>

namespace telvan {

inline constexpr std::string_view kFileCannotBeRead = "cannot be read: ";
inline constexpr std::string_view kFileNotWellFormed = "is not well-formed XML: ";
inline constexpr std::string_view kDefaultsShownNote =
    "The default values are shown; nothing is written unless you confirm with OK.";

// What went wrong with a file that could not be loaded, to follow the file's name:
// "cannot be read: Permission denied" or "is not well-formed XML: line 2, column 7: ...".
inline std::string loadProblem(const XmlLoad& load)
{
    return std::string(load.status == FileRead::Unreadable ? kFileCannotBeRead
                                                           : kFileNotWellFormed) +
           load.reason;
}

// Why a save failed, and that nothing was lost.
inline std::string saveProblemText(const SaveResult& save)
{
    return "This file could not be saved: " + save.failure + ". The previous file is unchanged.";
}

// Why a file an editor opens could not be loaded, and that the defaults are shown.
inline std::string editorLoadProblemText(const XmlLoad& load)
{
    return "This file " + loadProblem(load) + ".\n" + std::string(kDefaultsShownNote);
}

// `text`, then the file's name on a line of its own.
inline std::string withFileName(std::string_view text, const std::string& fileName)
{
    return std::string(text) + "\n\n" + fileName;
}

} // namespace telvan

namespace telvan {

// Image build errors; each names the file it concerns.
inline constexpr std::string_view kBuildNoRoot = "holds no document element.";
inline constexpr std::string_view kBuildNoSection = "has no section ";
inline constexpr std::string_view kBuildTooManyRules = "enables more rules than the device holds: ";
inline constexpr std::string_view kBuildAttributeMissing = "the attribute is missing: ";
inline constexpr std::string_view kBuildAttributeNotInteger = "the attribute is not an integer: ";
inline constexpr std::string_view kBuildAttributeOutOfRange =
    "the attribute's number lies outside the 32-bit range: ";
inline constexpr std::string_view kBuildRow = "row ";
inline constexpr std::string_view kImagesNotWritten =
    "The device images could not be written; the images in bin are unchanged. ";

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
