#pragma once
// Compiles one row of ModbusM_SetAccess.xml into a rule record.
#include "files/AccessColumns.h"
#include "files/CellTable.h"
#include "model/RuleRecord.h"

#include <pugixml.hpp>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvan {

// Where a row stands, for the text of an error: file name, section and 1-based row.
struct RowPlace
{
    std::string fileName;
    const char* section;
    int row;
};

// The attributes of one rule that the device reads: each one's text, or nothing where the row
// does not have it. From a row of the file (the first of a repeated name counts), or from a row
// of an editor's table as the editor would save it. The texts stay where they were read.
class RuleAttributes
{
public:
    enum Id {
        Enable,
        SlaveId,
        Type,
        Address,
        NPoint,
        PollTime,
        MaxError,
        Position,
        Bit,
        Swap,
        SwapWord,
        IndexTopic,
        OnChange,
        OnCommand,
        FloatConv,
        Operation,
        Endian,
        Signed,
        Count
    };

    static RuleAttributes of(pugi::xml_node row);
    static RuleAttributes of(const CellTable& table, AccessTableKind kind, int row);

    std::optional<std::string_view> operator[](Id id) const { return values_[id]; }

private:
    std::array<std::optional<std::string_view>, Count> values_{};
};

// True when the device runs the rule: its Enable is there and exactly "Y".
inline bool isCompiled(const RuleAttributes& row)
{
    return row[RuleAttributes::Enable] == std::string_view("Y");
}

struct CompiledRow
{
    int row = 0; // 1-based row of its table
    RuleRecord record;
};

// The rules the device would run from `table` if its DMX direction picked that table: the enabled
// rows up to the table's rule count, compiled; rows that cannot be compiled yet (a cell still
// empty) are left out, as the editor's checks will not let them be saved.
std::vector<CompiledRow> compileTableRules(const CellTable& table, AccessTableKind kind);

// How a rule that cannot be compiled yet (a required value missing or not a number) is taken.
enum class UnfinishedRules { EndTheBuild, LeaveOut };

// The rules the device runs from rows 1 to `rows` of one table's section: the enabled ones in
// order, compiled. More enabled rules than the device has slots end the build (BuildError), and so
// does an unfinished rule unless it is left out.
std::vector<CompiledRow> compileRules(AccessTableKind kind, const std::string& fileName, int rows,
                                      const std::function<RuleAttributes(int row)>& rowAt,
                                      UnfinishedRules unfinished);

// A missing or non-integer required attribute throws BuildError naming the place.
RuleRecord compileReadRow(const RuleAttributes& row, const RowPlace& place);
RuleRecord compileWriteRow(const RuleAttributes& row, const RowPlace& place);

// The Modbus function code the device uses for a rule: from its type (compared without case) and,
// for Write rules, whether it carries one point or several; 0 for a type it does not know.
std::uint8_t deriveFunctionCode(bool writeRule, std::string_view type, std::uint16_t nPoint);

// The scaling operation code of an Operation text, upper-cased; 0 for a text not in the table.
std::uint8_t operationCode(std::string_view text);

} // namespace telvan
