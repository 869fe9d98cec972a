#pragma once
// What an import shows before it changes a table: the rows as they will stand, the cells the
// table refuses marked, and the ways to take them.
#include <string>
#include <vector>

namespace telvan {

enum class ImportChoice { Replace, Append, Cancel };

struct ImportPreview
{
    struct MarkedCell
    {
        int row = 0;    // index in rows
        int column = 0; // index in headings
        std::string reason;
    };

    std::string title;
    // What was read and what was refused, then the question.
    std::string text;
    std::vector<std::string> headings;
    // One per row: where it came from ("Line 3").
    std::vector<std::string> rowHeadings;
    std::vector<std::vector<std::string>> rows;
    std::vector<MarkedCell> marked;
    std::string replaceLabel;
    std::string appendLabel; // empty: the table takes no appended rows
    std::string cancelLabel;
    bool canReplace = false;
    bool canAppend = false;
};

} // namespace telvan
