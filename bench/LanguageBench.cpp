// Loading a language file of 1,500 text lines.
#include "lang/TextTable.h"

#include "TempDir.h"

#include <benchmark/benchmark.h>

namespace {

void BM_LoadLanguage1500Lines(benchmark::State& state)
{
    telvan::test::TempDir dir;
    // A version header, then 1,500 lines with keys STR0 to STR1499, each ending in CR LF.
    std::string file = "//VERSION 1.0\r\n";
    for (int index = 0; index < 1500; ++index)
        file += "STR" + std::to_string(index) + " = \xB6Testo numero " + std::to_string(index) +
                " della finestra \xB6 /#/ remark\r\n";
    telvan::test::writeFile(dir / "Italiano.lng", file);
    telvan::LangStrings strings;
    for (auto _ : state) {
        // name and version are fresh on every call, because LoadLanguage takes them by reference.
        // The strings table, by contrast, is reused across calls.
        std::string name = "Italiano";
        std::string version;
        telvan::LoadLanguage(strings, dir.path(), name, version);
        // Index 1499 is the last key written.
        benchmark::DoNotOptimize(strings[1499]);
    }
}
BENCHMARK(BM_LoadLanguage1500Lines)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
