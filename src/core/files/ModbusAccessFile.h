#pragma once
// ModbusM_SetAccess.xml and the checks of the Modbus access table editor.
#include "base/XmlFile.h"
#include "files/AccessColumns.h"
#include "files/CellTable.h"
#include "files/ParGenFile.h"
#include "lang/Problem.h"
#include "lang/TextTable.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvan {

struct AccessTables
{
    CellTable read;
    CellTable write;

    CellTable& table(AccessTableKind kind) { return kind == AccessTableKind::Read ? read : write; }
    const CellTable& table(AccessTableKind kind) const
    {
        return kind == AccessTableKind::Read ? read : write;
    }
};

// The number of rules a table holds: its rows up to the first blank Slave ID.
int accessRuleCount(const CellTable& table, AccessTableKind kind);

// True when `type` is one of the table's types (Coil Status, Holding Register, and Input Status
// and Input Register in the Read table), blanks around it and letter case aside. Any other type
// builds as function 0.
bool isKnownRuleType(AccessTableKind kind, std::string_view type);

// True for the types whose rules read or write bits (coils, and inputs in the Read table); the
// others move registers. Letter case and surrounding blanks do not count.
bool isBitRuleType(AccessTableKind kind, std::string_view type);

// A table with 512 blank rules: row numbers in column 0, "Y" in Enable, the rest empty.
CellTable blankAccessTable(AccessTableKind kind);

// Both tables blank.
AccessTables blankAccessTables();

struct AccessFileRead
{
    FileRead status = FileRead::Missing;
    // Why the file could not be loaded, when it could not.
    std::string reason;
    // What could not be read, each naming the file, the section, the row and the attribute.
    std::vector<Problem> errors;
    // Sections holding more rules than the tables do.
    std::vector<Problem> warnings;
};

// Fills the tables from the file by position. A row that lacks a required attribute is left
// blank and ends its section; the rows read before it are kept.
AccessFileRead readModbusAccessFile(const std::filesystem::path& path, AccessTables& tables);
// The same from the file's document as `loadXmlFile` left it, for a caller that reads the
// document for more than the tables; `file` names the file in the problems.
AccessFileRead readModbusAccessDocument(const XmlLoad& load, const pugi::xml_document& document,
                                        const std::string& file, AccessTables& tables);

// The rows of each table up to the first blank Slave ID, with their cells as they stand.
SaveResult writeModbusAccessFile(const std::filesystem::path& path, const AccessTables& tables);

// The failing checks of the enabled rules of the Read table, then of the Write table, in table,
// row and check order: every one, or only the first.
std::vector<Problem> accessTableProblems(const AccessTables& tables, bool firstOnly);

// Warnings on the conversion cells of the enabled rules of `kind` whose text the device does not
// know (it takes an unknown Operation as none, an unknown Endian as big-endian and anything but Y
// as no).
std::vector<Problem> conversionProblems(const CellTable& table, AccessTableKind kind);

// What OK checks: the first problem of both tables.
std::optional<Problem> firstAccessProblem(const AccessTables& tables);

struct DmxDirectionRead
{
    // True when ParGen.xml says the DMX line is an input: the editor then shows the Write table.
    bool input = false;
    // How ParGen.xml loaded; Unreadable or Malformed are worth telling the user.
    XmlLoad parGen;
    // The communication parameters as their editor shows them, from the same read.
    CommParameters parameters;
};

DmxDirectionRead readDmxDirection(const std::filesystem::path& parGenFile);

inline bool dmxDirectionIsInput(const std::filesystem::path& parGenFile)
{
    return readDmxDirection(parGenFile).input;
}

} // namespace telvan
