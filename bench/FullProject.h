/*
 * Builds one test project in a temporary folder: a default ParGen file, 512 DMX default rows, and
 * an access file whose 512 Read and 512 Write rows are written as raw XML text with every
 * attribute filled in. project() creates that project on its first call and returns the same
 * instance after that, so benchmarks that run in the same process read the same files. Because of
 * the anonymous namespace, each source file that includes this header gets its own type and its
 * own instance.
 */
#pragma once
// A full project for the benchmarks: 512 DMX rows, 512 Read and 512 Write rules with every
// optional attribute, written once per process.
#include "files/DmxDefaultsFile.h"
#include "files/ParGenFile.h"

#include "TempDir.h"

namespace {

struct FullProject
{
    FullProject()
    {
        telvan::writeParGenFile(dir / "ParGen.xml", telvan::CommParameters{});
        std::vector<telvan::DmxChannelRow> rows(512);
        for (std::size_t row = 0; row < rows.size(); ++row)
            rows[row] = {std::to_string(row % 256), "Channel " + std::to_string(row + 1)};
        telvan::writeDmxDefaultsFile(dir / "DMX_Default_Values.xml", rows);
        // Read rows use slave IDs row % 247 + 1 (1..247), Address row * 10, and Position row * 2.
        // For row 511 that gives slave 17, Address 5110 and Position 1022.
        std::string access = "<EtherNetIP_to_Modbus><Modbus_Read>";
        for (int row = 0; row < 512; ++row)
            access += "<row Enable=\"Y\" Slave_ID=\"" + std::to_string(row % 247 + 1) +
                      "\" Type=\"HOLDING REGISTER\" Address=\"" + std::to_string(row * 10) +
                      "\" NPoint=\"2\" PollTime=\"1000\" MaxError=\"5\" Position=\"" +
                      std::to_string(row * 2) +
                      "\" Bit=\"0\" Swap=\"Y\" SwapWord=\"N\" Index_Topic=\"3\" Float_Conv=\"Y\" "
                      "Operation=\"X 100\" Endian=\"LITTLE\" Signed=\"Y\" Mnemonic=\"Read rule " +
                      std::to_string(row) + "\"/>";
        access += "</Modbus_Read><Modbus_Write>";
        // Write rows use the same slave cycle, with Address and Position both equal to the row
        // index, and an empty Index_Topic.
        for (int row = 0; row < 512; ++row)
            access += "<row Enable=\"Y\" Slave_ID=\"" + std::to_string(row % 247 + 1) +
                      "\" Type=\"COIL STATUS\" Address=\"" + std::to_string(row) +
                      "\" NPoint=\"8\" PollTime=\"0\" OnChange=\"Y\" OnCMD=\"Y\" MaxError=\"0\" "
                      "Position=\"" +
                      std::to_string(row) +
                      "\" Bit=\"3\" Swap=\"N\" SwapWord=\"Y\" Float_Conv=\"N\" Operation=\"NONE\" "
                      "Endian=\"BIG\" Signed=\"N\" Index_Topic=\"\" Mnemonic=\"Write rule " +
                      std::to_string(row) + "\"/>";
        access += "</Modbus_Write></EtherNetIP_to_Modbus><!--SW_VERSION = 1.000-->";
        // The XML is written as text in one call, so the tables reach the file exactly as spelled
        // here.
        telvan::test::writeFile(dir / "ModbusM_SetAccess.xml", access);
    }
    telvan::test::TempDir dir;
};

FullProject& project()
{
    // A function-local static: it is built on the first call to project() and initialized only
    // once, even if several threads call at the same time.
    static FullProject instance;
    return instance;
}

} // namespace
