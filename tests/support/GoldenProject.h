#pragma once
// The golden project as a configuration a test can update: its three files without its one error
// (a DMX default of 300), so that only its warnings remain.
#include "TempDir.h"

#include <filesystem>
#include <string>
#include <utility>

namespace telvan::test {

inline void writeGoldenProject(const std::filesystem::path& folder)
{
    const std::filesystem::path golden =
        std::filesystem::path(TELVAN_FIXTURES) / "golden" / "project";
    std::filesystem::create_directories(folder);
    for (const char* name : {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"})
        writeFile(folder / name, readFile(golden / name));
    std::string defaults = readFile(folder / "DMX_Default_Values.xml");
    defaults.replace(defaults.find("\"300\""), 5, "\"30\"");
    writeFile(folder / "DMX_Default_Values.xml", defaults);
}

// Puts the device of the configuration in `folder` at 127.0.0.`last`, an address of this computer.
inline void placeDeviceOnThisComputer(const std::filesystem::path& folder, int last)
{
    std::string parGen = readFile(folder / "ParGen.xml");
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"<Ethernet_IP1>10<", "<Ethernet_IP1>127<"},
          {"<Ethernet_IP2>20<", "<Ethernet_IP2>0<"},
          {"<Ethernet_IP3>30<", "<Ethernet_IP3>0<"},
          {"<Ethernet_IP4>40<", "<Ethernet_IP4>" + std::to_string(last) + "<"}})
        if (const std::size_t at = parGen.find(from); at != std::string::npos)
            parGen.replace(at, from.size(), to);
    writeFile(folder / "ParGen.xml", parGen);
}

} // namespace telvan::test
