/*
 * Lists candidate serial port paths by reading device folders. The full paths under serial/by-id
 * come first, then names starting with ttyUSB, ttyACM and ttyS, each group sorted by naturalLess.
 * The two roots are parameters, so the scan can be pointed at any folder tree.
 */
#include "bus/SerialPorts.h"

#include <algorithm>
#include <cctype>

namespace telvan {

namespace fs = std::filesystem;

namespace {

// "ttyUSB2" before "ttyUSB10".
bool naturalLess(const std::string& a, const std::string& b)
{
    // Splits off the trailing digits, so "ttyUSB10" becomes ("ttyUSB", 10). A name without digits
    // gets -1, so "ttyS" sorts before "ttyS0".
    const auto split = [](const std::string& name) {
        std::size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            --digits;
        const std::string number = name.substr(digits);
        return std::pair(name.substr(0, digits), number.empty() ? -1L : std::stol(number));
    };
    return split(a) < split(b);
}

std::vector<std::string> namesIn(const fs::path& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads end the loop on a missing folder or a failed step, keeping what was
    // already gathered instead of throwing.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // rfind at position 0 is a starts-with test; the empty prefix accepts every entry.
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

} // namespace

std::vector<std::string> serialPortNames(const fs::path& devRoot, const fs::path& sysTtyRoot)
{
    std::vector<std::string> ports;
    for (const std::string& name : namesIn(devRoot / "serial" / "by-id", ""))
        ports.push_back((devRoot / "serial" / "by-id" / name).string());
    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        for (const std::string& name : namesIn(devRoot, prefix)) {
            // exists with an error_code returns false on failure, so a ttyS name whose device
            // entry cannot be checked is left out.
            std::error_code error;
            // The kernel makes ttyS0 to ttyS31 whether or not a UART is there.
            if (std::string_view(prefix) == "ttyS" &&
                !fs::exists(sysTtyRoot / name / "device", error))
                continue;
            ports.push_back((devRoot / name).string());
        }
    }
    return ports;
}

} // namespace telvan
