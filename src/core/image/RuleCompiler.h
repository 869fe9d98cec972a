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

// The Modbus function code the device uses for a rule: from its type (compared without case) and,
// for Write rules, whether it carries one point or several; 0 for a type it does not know.
std::uint8_t deriveFunctionCode(bool writeRule, std::string_view type, std::uint16_t nPoint);

// The scaling operation code of an Operation text, upper-cased; 0 for a text not in the table.
std::uint8_t operationCode(std::string_view text);

} // namespace telvan
