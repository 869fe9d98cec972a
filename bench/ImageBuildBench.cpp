// The device image build of a full project, with its well-formedness gate, beside expat alone
// and pugixml alone parsing the same three files.
#include "base/XmlFile.h"
#include "editors/DmxDefaultsFile.h"
#include "editors/ParGenFile.h"
#include "image/USaveBincc.h"

#include "TempDir.h"

#include <benchmark/benchmark.h>
#include <expat.h>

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
        telvan::test::writeFile(dir / "ModbusM_SetAccess.xml", access);
    }
    telvan::test::TempDir dir;
};

FullProject& project()
{
    static FullProject instance;
    return instance;
}

void BM_BuildDeviceImagesFullProject(benchmark::State& state)
{
    telvan::DeviceImageBuilder builder;
    const telvan::ProjectFiles files = telvan::projectFilesIn(project().dir.path());
    for (auto _ : state) {
        if (builder.BuildDeviceImages(files))
            state.SkipWithError("the build failed");
        benchmark::DoNotOptimize(builder.bank2().data());
    }
}
BENCHMARK(BM_BuildDeviceImagesFullProject)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_PugixmlParseOnlyFullProject(benchmark::State& state)
{
    const telvan::ProjectFiles files = telvan::projectFilesIn(project().dir.path());
    for (auto _ : state) {
        for (const auto& file : {files.parGen, files.dmxDefaults, files.modbusAccess}) {
            pugi::xml_document document;
            document.load_file(file.c_str(), telvan::kXmlParseOptions);
            benchmark::DoNotOptimize(document.first_child());
        }
    }
}
BENCHMARK(BM_PugixmlParseOnlyFullProject)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The floor of the build: expat reading the three files' bytes, with no handler set.
void BM_ExpatParseOnlyFullProject(benchmark::State& state)
{
    const telvan::ProjectFiles files = telvan::projectFilesIn(project().dir.path());
    for (auto _ : state) {
        for (const auto& file : {files.parGen, files.dmxDefaults, files.modbusAccess}) {
            const telvan::FileBytes bytes = telvan::readRegularFile(file);
            XML_Parser parser = XML_ParserCreate(nullptr);
            const XML_Status status = XML_Parse(parser, bytes.bytes.data(),
                                                static_cast<int>(bytes.bytes.size()), 1);
            XML_ParserFree(parser);
            if (status != XML_STATUS_OK)
                state.SkipWithError("expat refused a file");
        }
    }
}
BENCHMARK(BM_ExpatParseOnlyFullProject)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace

BENCHMARK_MAIN();
