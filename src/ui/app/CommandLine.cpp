#include "app/CommandLine.h"

#include "app/DataLocations.h"
#include "base/Paths.h"
#include "base/ProductInfo.h"

namespace telvan {

namespace {

constexpr const char* kHelp =
    "usage: Telvan_DMX [--data-dir DIR] [--version] [--help]\n"
    "\n"
    "The configurator of the DE40217 DMX / Modbus master converter.\n"
    "\n"
    "  --data-dir DIR  keep configurations, settings, language files and the job file in DIR\n"
    "                  (also TELVAN_DATA_DIR); without it an installed program uses\n"
    "                  ~/.local/share/telvan-dmx and ~/.config/telvan-dmx, and a portable one\n"
    "                  the folder of the executable\n"
    "  --version       print the version and exit\n"
    "  --help          print this help and exit\n";

} // namespace

ProgramOptions parseProgramOptions(const std::vector<std::string>& arguments)
{
    ProgramOptions options;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--version") {
            options.exitCode = 0;
            options.message = "Telvan_DMX " + std::string(kPackageVersion) + "\n";
            return options;
        }
        if (argument == "--help" || argument == "-h") {
            options.exitCode = 0;
            options.message = kHelp;
            return options;
        }
        if (argument == "--data-dir" || argument.rfind("--data-dir=", 0) == 0) {
            const bool joined = argument != "--data-dir";
            if (!joined && index + 1 == arguments.size()) {
                options.exitCode = 2;
                options.message = "Telvan_DMX: --data-dir needs a folder\n" + std::string(kHelp);
                return options;
            }
            options.dataDir = pathFromUtf8(joined ? argument.substr(11) : arguments[++index]);
        }
    }
    return options;
}

} // namespace telvan
