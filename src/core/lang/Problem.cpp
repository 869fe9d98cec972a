#include "lang/Problem.h"

namespace telvan {

namespace {

// Row problems of the editors' tables are prefixed by their table's "Error row ".
Msg rowPrefix(Msg message)
{
    return message == Msg::DmxDefaultValueRange ? Msg::DmxErrorRow : Msg::AccessErrorRow;
}

} // namespace

std::string describe(const Problem& problem, const LangStrings& strings)
{
    const std::string& message = strings[problem.message];
    if (problem.file.empty()) {
        if (problem.row == 0)
            return message + problem.value;
        return strings[rowPrefix(problem.message)] + std::to_string(problem.row) + message +
               problem.value;
    }
    std::string text = problem.file;
    if (problem.section.empty() && problem.row == 0)
        return text + " " + message + problem.value;
    if (!problem.section.empty())
        text += ", " + problem.section;
    if (problem.row > 0)
        text += " " + strings[Msg::RowWord] + std::to_string(problem.row);
    return text + ": " + message + problem.value;
}

std::string describeAll(const std::vector<Problem>& problems, const LangStrings& strings)
{
    std::string text;
    for (const Problem& problem : problems)
        text += (text.empty() ? "" : "\n") + describe(problem, strings);
    return text;
}

} // namespace telvan
