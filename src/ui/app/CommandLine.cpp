/*
 * Reads the program's arguments into ProgramOptions. --version and --help stop the reading at once
 * with a message, and --data-dir takes its folder in either the separate or the joined form.
 * Options QApplication reads itself are stepped over, and anything else stops the reading with
 * exit code 2 and the usage text.
 */
#include "app/CommandLine.h"

#include "app/DataLocations.h"
#include "base/Paths.h"
#include "base/ProductInfo.h"

#include <algorithm>
#include <string_view>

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

namespace {

// Options QApplication reads itself, with and without a value.
constexpr std::string_view kQtOptionsWithValue[] = {
    "-platform",     "-platformpluginpath", "-platformtheme", "-plugin",
    "-style",        "-stylesheet",         "-session",       "-display",
    "-geometry",     "-qwindowgeometry",    "-qwindowicon",   "-qwindowtitle",
    "-qmljsdebugger"};
// Both lists are matched with one or two leading dashes by the named lambda in
// parseProgramOptions.
constexpr std::string_view kQtFlags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

// Only exitCode and message are set, so a dataDir read from an earlier argument stays in the
// result.
ProgramOptions refused(const std::string& why)
{
    ProgramOptions options;
    options.exitCode = 2;
    options.message = "Telvan_DMX: " + why + "\n" + kHelp;
    return options;
}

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
        if (argument == "--data-dir" || argument.starts_with("--data-dir=")) {
            // joined means the form --data-dir=DIR; substr(11) skips exactly the eleven characters
            // of "--data-dir=", so "--data-dir=/tmp/x" gives "/tmp/x".
            const bool joined = argument != "--data-dir";
            // A separate --data-dir as the last argument has no folder after it; an empty folder
            // in either form is refused just below.
            if (!joined && index + 1 == arguments.size())
                return refused("--data-dir needs a folder");
            const std::string value = joined ? argument.substr(11) : arguments[++index];
            if (value.empty())
                return refused("--data-dir needs a folder, not an empty name");
            options.dataDir = pathFromUtf8(value);
            continue;
        }
        // Accepts both "-style" and "--style", so each listed Qt option is recognised with one
        // dash or two.
        const auto named = [&](std::string_view known) {
            return argument == known || argument == "-" + std::string(known);
        };
        if (std::any_of(std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue), named)) {
            // Skips the option's value as well; a value-taking option given last just ends the
            // loop, because index then passes the end.
            ++index;
            continue;
        }
        if (std::any_of(std::begin(kQtFlags), std::end(kQtFlags), named))
            continue;
        return refused("unknown option: " + argument);
    }
    return options;
}

} // namespace telvan
