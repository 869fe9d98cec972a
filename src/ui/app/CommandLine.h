#pragma once
// The configurator's own command-line options: --version, --help and --data-dir DIR. Options Qt
// itself reads (-platform, -style ...) are left for it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace telvan {

struct ProgramOptions
{
    std::optional<std::filesystem::path> dataDir;
    // Set when the program ends at once: 0 after --version or --help, 2 after a bad option.
    std::optional<int> exitCode;
    // What it prints then.
    std::string message;
};

ProgramOptions parseProgramOptions(const std::vector<std::string>& arguments);

} // namespace telvan
