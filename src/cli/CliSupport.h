#pragma once
// The PROJECT_DIR argument of the commands that read a configuration folder.
#include "base/Paths.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace telvan::cli {

// True when `argument` names a folder; otherwise says why on `err`.
inline bool isProjectFolder(const std::string& argument, std::ostream& err)
{
    namespace fs = std::filesystem;
    std::error_code statusError;
    const fs::file_status status = fs::status(pathFromUtf8(argument), statusError);
    if (fs::is_directory(status))
        return true;
    err << "telvan-cli: ";
    if (statusError && statusError != std::errc::no_such_file_or_directory)
        err << "cannot open " << argument << ": " << statusError.message() << '\n';
    else if (fs::exists(status))
        err << "not a folder: " << argument << '\n';
    else
        err << "no such folder: " << argument << '\n';
    return false;
}

} // namespace telvan::cli
