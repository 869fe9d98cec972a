/*
 * Turns the column tables of AccessColumns.h into what the editor shows: the texts a combo-list
 * column offers, and a table's or a column's heading in the user's language. Both heading
 * functions first map the section name to a table with accessTableOf. When the section is no
 * access table, or the attribute has no headed column, they return the name unchanged.
 */
#include "files/AccessColumns.h"

namespace telvan {

std::vector<std::string> columnItems(ItemList list)
{
    switch (list) {
    case ItemList::ReadTypes:
        return {"Coil Status", "Input Status", "Holding Register", "Input Register"};
    case ItemList::WriteTypes:
        return {"Coil Status", "Holding Register"};
    case ItemList::YesNo:
        // The blank first item lets a cell go back to empty, which is the missingDefault of the
        // conversion columns that use this list.
        return {"", "Y", "N"};
    case ItemList::Operations: {
        // Starts with a blank item for the same reason as YesNo, followed by each operation in the
        // order of access::kOperations.
        std::vector<std::string> items = {""};
        for (const std::string_view operation : access::kOperations)
            items.emplace_back(operation);
        return items;
    }
    case ItemList::Endians:
        return {"", access::kLittleEndian, access::kBigEndian};
    case ItemList::StartBits:
        return {"0", "1", "2", "3", "4", "5", "6", "7"};
    case ItemList::Positions: {
        std::vector<std::string> items;
        // One entry per byte of the data area, the texts "0" up to kDataAreaBytes - 1.
        items.reserve(kDataAreaBytes);
        for (int position = 0; position < kDataAreaBytes; ++position)
            items.push_back(std::to_string(position));
        return items;
    }
    // ItemList::None, like any value this switch does not name, falls out to the empty list below.
    case ItemList::None:
        break;
    }
    return {};
}

std::optional<AccessTableKind> accessTableOf(std::string_view section)
{
    if (section == access::kReadSection)
        return AccessTableKind::Read;
    if (section == access::kWriteSection)
        return AccessTableKind::Write;
    return std::nullopt;
}

std::string tableHeading(const std::string& section, const LangStrings& strings)
{
    const std::optional<AccessTableKind> kind = accessTableOf(section);
    if (!kind)
        return section;
    return strings[*kind == AccessTableKind::Read ? Msg::AccessReadPage : Msg::AccessWritePage];
}

std::string columnHeading(const std::string& section, const std::string& attribute,
                          const LangStrings& strings)
{
    const std::optional<AccessTableKind> kind = accessTableOf(section);
    if (!kind)
        return attribute;
    const int column = accessColumnOf(*kind, attribute.c_str());
    // A header of 0 marks a column with no heading text, such as the Write table's topic column.
    // The attribute name itself stands in for the heading, as it does when the table has no column
    // for that attribute.
    if (column < 0 || accessColumns(*kind)[static_cast<std::size_t>(column)].header == 0)
        return attribute;
    return strings[accessColumns(*kind)[static_cast<std::size_t>(column)].header];
}

} // namespace telvan
