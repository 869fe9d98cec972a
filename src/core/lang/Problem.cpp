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
    if (problem.otherRow > 0) {
        const bool write = problem.message == Msg::OverlapTakes;
        std::string place;
        if (!problem.file.empty())
            place = problem.file + (problem.section.empty() ? "" : ", " + problem.section) + ": ";
        return place + strings[Msg::RowWord] + std::to_string(problem.row) + " " + message +
               problem.value + strings[Msg::OverlapWhichRow] + std::to_string(problem.otherRow) +
               strings[write ? Msg::OverlapAlsoTakes : Msg::OverlapAlsoFills];
    }
    if (problem.file.empty()) {
        if (problem.row == 0)
            return message + problem.value;
        if (problem.severity != Severity::Error)
            return strings[Msg::RowWord] + std::to_string(problem.row) + ": " + message +
                   problem.value;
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
