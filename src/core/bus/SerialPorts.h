#pragma once
// The serial devices a user can pick for the probe.
#include <filesystem>
#include <string>
#include <vector>

namespace telvan {

// The stable names under /dev/serial/by-id first, then the USB adapters (ttyUSB*, ttyACM*) and
// the on-board ports (ttyS*, only those the kernel found hardware for), each in natural order.
std::vector<std::string>
serialPortNames(const std::filesystem::path& devRoot = "/dev",
                const std::filesystem::path& sysTtyRoot = "/sys/class/tty");

} // namespace telvan
