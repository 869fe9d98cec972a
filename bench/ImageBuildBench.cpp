// The device image build of a full project, with its well-formedness gate, beside expat alone
// and pugixml alone parsing the same three files.
#include "base/XmlFile.h"
#include "files/DmxDefaultsFile.h"
#include "files/ParGenFile.h"
#include "image/DeviceImages.h"

#include "FullProject.h"

#include <benchmark/benchmark.h>
#include <expat.h>

namespace {

void BM_BuildDeviceImagesFullProject(benchmark::State& state)
{
    // Each iteration runs the whole build from the files on disk. A build that reports a problem
    // turns the benchmark into an error.
    for (auto _ : state) {
        const telvan::ImageBuild build = telvan::buildImages(project().dir.path());
        if (build.problem())
            state.SkipWithError("the build failed");
        benchmark::DoNotOptimize(build.images.bank2.data());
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
        // The same three files, in the same order, that the build reads.
        for (const auto& file : {files.parGen, files.dmxDefaults, files.modbusAccess}) {
            // A new document per file and per pass, so the parse and the release of the tree are
            // both timed.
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
            // Reading the bytes is part of the timed work, as it is in the build.
            const telvan::FileBytes bytes = telvan::readRegularFile(file);
            // A new parser per file. The null encoding lets the document choose its own, and the
            // final flag of 1 gives the whole buffer in a single call.
            XML_Parser parser = XML_ParserCreate(nullptr);
            const XML_Status status =
                XML_Parse(parser, bytes.bytes.data(), static_cast<int>(bytes.bytes.size()), 1);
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
