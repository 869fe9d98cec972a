#pragma once
// Compiles one row of ModbusM_SetAccess.xml into a rule record.
#include "image/RuleRecord.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace telvan {

// Where a row stands, for the text of an error: file name, section and 1-based row.
struct RowPlace
{
    std::string fileName;
    const char* section;
    int row;
};

// A missing or non-integer required attribute throws BuildError naming the place.
RuleRecord compileReadRow(pugi::xml_node row, const RowPlace& place);
RuleRecord compileWriteRow(pugi::xml_node row, const RowPlace& place);

// The scaling operation code of an Operation text, upper-cased; 0 for a text not in the table.
std::uint8_t operationCode(std::string_view text);

} // namespace telvan
