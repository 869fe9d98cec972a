#pragma once
// A slave's register map kept once, to be dropped into an access table: the table's rows without a
// slave ID or a place in the data area, in the table's own CSV (the columns `export` writes) under
// a block of comment lines that names the profile and the slave model it describes. Each row's
// Mnemonic holds the point's name and unit.
//
//   # Telvan_DMX slave profile
//   # Name: Temperature controller
//   # Model: Generic temperature controller, 16-bit signed registers scaled by 10
//   "Enable","Slave_ID","Type",...
#include "exchange/CsvTable.h"
#include "files/ModbusAccessFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace telvan {

inline constexpr const char* kProfileExtension = ".csv";
// A profile is a page of rules, not a file to load whole whatever its size.
inline constexpr std::size_t kMaxProfileBytes = 1024 * 1024;

struct SlaveProfile
{
    std::string name;
    std::string model;
    // The rows as read for one table: one text per column of csvColumns of that table, the
    // Slave_ID, Position and Bit columns empty whatever the file holds; the lines they came from
    // counted from the file's first line, the comment block included.
    CsvImport rows;
};

// Reads a profile's bytes for a table of `kind` with the reader of an import: a column the other
// table has is ignored, one this table has and the profile lacks takes a new row's value.
SlaveProfile readSlaveProfile(std::string_view bytes, AccessTableKind kind);

// `rows` of `table` (1-based) as a profile named `name` describing `model`: the comment block,
// then the table's CSV with Slave_ID, Position and Bit left empty.
std::string slaveProfileDocument(std::string_view name, std::string_view model,
                                 const CellTable& table, AccessTableKind kind,
                                 const std::vector<int>& rows);

} // namespace telvan
