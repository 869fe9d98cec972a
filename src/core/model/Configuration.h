#pragma once
// One configuration, read once: the three project files as the editors show them, and what the
// device gets from them as typed values (its settings, its DMX defaults, the rules it runs). The
// images are encoded from the device's side; every view that says what the device will do (the
// checks, the timing, the probe, the report) reads it from here. Where the two sides differ,
// `differences` says so on the row or field.
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessFile.h"
#include "files/ParGenFile.h"
#include "lang/Problem.h"
#include "model/DeviceSettings.h"
#include "model/RuleRecord.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace telvan {

enum class RuleType { CoilStatus, InputStatus, HoldingRegister, InputRegister, Unknown };

// The type a compiled function code stands for.
RuleType ruleTypeOf(std::uint8_t functionCode);

// A rule the device runs, with the table and row it comes from.
struct SentRule
{
    AccessTableKind table = AccessTableKind::Read;
    int row = 0; // 1-based row of its table
    RuleRecord record;
    std::string mnemonic;

    bool write() const { return table == AccessTableKind::Write; }
    RuleType type() const { return ruleTypeOf(record.FunctionCode); }
    bool bits() const;
};

struct Configuration
{
    // As the editors show them.
    CommParameters parameters;
    AccessTables tables = blankAccessTables();
    std::vector<DmxChannelRow> dmx;

    // As the device gets it. When the files cannot be interpreted (a file that cannot be loaded,
    // a rule that cannot be compiled), `buildProblem` says why and the device's side is empty.
    std::optional<Problem> buildProblem;
    DeviceSettings settings;
    std::array<std::uint8_t, kDmxChannelSlots> dmxDefaults{};
    // The rules the device runs, in the order of its rule table: those of the table its DMX
    // direction picks (output runs the Read table, input the Write table).
    std::vector<SentRule> sent;

    // Where the device gets something other than what an editor shows, as warnings on the row or
    // field: a rule that looks enabled but is not run, a value the device reads otherwise.
    std::vector<Problem> differences;

    bool built() const { return !buildProblem.has_value(); }
    AccessTableKind usedTable() const
    {
        return settings.dmxOutput ? AccessTableKind::Read : AccessTableKind::Write;
    }
};

// The configuration the editors hold, as if they had saved it; rules that cannot be compiled yet
// (a cell still empty) are left out, as the editors' checks will not let them be saved.
Configuration configurationOf(const CommParameters& parameters, AccessTables tables,
                              const std::vector<DmxChannelRow>& dmx);

// The rules the device would run from one table as an editor holds it, if its DMX direction
// picked that table.
std::vector<SentRule> rulesOf(const CellTable& table, AccessTableKind kind);

// The serial line the device runs for the editor's communication parameters.
SerialLine serialLineOf(const CommParameters& parameters);

struct LoadedConfiguration
{
    Configuration configuration;
    // What could not be read, each naming its file.
    std::vector<Problem> problems;
};

// The configuration in `folder`, each file read once; missing files count as the editors'
// defaults.
LoadedConfiguration loadConfiguration(const std::filesystem::path& folder);

} // namespace telvan
