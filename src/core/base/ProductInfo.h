#pragma once
// The product texts of this device's configurator.
#include <string_view>

#ifndef TELVAN_PROGRAM_VERSION
#define TELVAN_PROGRAM_VERSION "1.000"
#endif
#ifndef TELVAN_PACKAGE_VERSION
#define TELVAN_PACKAGE_VERSION "1.0.0"
#endif
#ifndef TELVAN_MAKER_HOST
#define TELVAN_MAKER_HOST "www.kolvar.com"
#endif

namespace telvan {

inline constexpr std::string_view kWindowTitle =
    "Kolvar - Configurator DE40217 - DMX / Modbus Master ";
inline constexpr std::string_view kSoftwareCode = "DE40217";
inline constexpr std::string_view kDocumentCode = "VO40217";
// Both from the project's version in CMake: "1.000" as the about box shows it, "1.0.0" for
// the package and --version.
inline constexpr std::string_view kProgramVersion = TELVAN_PROGRAM_VERSION;
inline constexpr std::string_view kPackageVersion = TELVAN_PACKAGE_VERSION;
inline constexpr std::string_view kSoftwareDescription = "DMX / Modbus Master - Converter";

// The maker's web server: the home page link and the version check both go there.
inline constexpr std::string_view kMakerHost = TELVAN_MAKER_HOST;

} // namespace telvan
