/*
 * Turns Problem values into displayed text: describe gives the full sentence for a message box,
 * and describeForList gives the shorter problems-list form, using withValues to fill numbered %n
 * markers. describeAll joins describe texts, and listedProblems reorders a copy by severity,
 * leaving the caller's vector unchanged.
 */
#include "lang/Problem.h"

#include "base/Text.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>

namespace telvan {

namespace {

bool isTooManyBytes(Msg message)
{
    return message == Msg::AccessReadTooManyBytes || message == Msg::AccessWriteTooManyBytes;
}

// Row problems of the editors' tables are prefixed by their table's "Error row ".
Msg rowPrefix(Msg message)
{
    return message == Msg::DmxDefaultValueRange ? Msg::DmxErrorRow : Msg::AccessErrorRow;
}

} // namespace

std::string describe(const Problem& problem, const LangStrings& strings)
{
    const std::string& message = strings[problem.message];
    // A problem with a second row is an overlap between two rows. Its sentence comes from
    // describeForList, with the file and section in front when a file is known.
    if (problem.otherRow > 0) {
        std::string place;
        if (!problem.file.empty())
            place = problem.file + (problem.section.empty() ? "" : ", " + problem.section) + ": ";
        return place + describeForList(problem, strings);
    }
    if (problem.file.empty()) {
        if (problem.row == 0)
            return message + problem.value;
        // Without a file, a non-error row problem reads "row 3: " followed by the message and
        // value. An error row problem uses its table's row prefix, with the row number joined
        // straight to the message.
        if (problem.severity != Severity::Error)
            return strings[Msg::RowWord] + std::to_string(problem.row) + ": " + message +
                   problem.value;
        // The byte range is for the problems list; the box keeps its words.
        return strings[rowPrefix(problem.message)] + std::to_string(problem.row) + message +
               (isTooManyBytes(problem.message) ? std::string() : problem.value);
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

std::string withValues(std::string text, std::initializer_list<std::string> values)
{
    int number = 1;
    for (const std::string& value : values) {
        // Only the first occurrence of each marker is replaced, and a marker missing from the text
        // is skipped, so a translation may drop or reorder markers.
        const std::string marker = "%" + std::to_string(number++);
        if (const std::size_t at = text.find(marker); at != std::string::npos)
            text.replace(at, marker.size(), value);
    }
    return text;
}

std::string describeForList(const Problem& problem, const LangStrings& strings)
{
    // The smaller row comes first, so rows 7 and 3 read "Rows 3 and 7 both fill bytes " followed
    // by the range held in value.
    if (problem.otherRow > 0)
        return withValues(strings[problem.message == Msg::OverlapTakes ? Msg::ListOverlapTakes
                                                                       : Msg::ListOverlapFills],
                          {std::to_string(std::min(problem.row, problem.otherRow)),
                           std::to_string(std::max(problem.row, problem.otherRow)), problem.value});
    if (isTooManyBytes(problem.message))
        return withValues(strings[Msg::ListTooManyBytes],
                          {problem.value, std::to_string(kLastDataAreaByte)});
    return strings[problem.message] + problem.value;
}

std::vector<Problem> listedProblems(const std::vector<Problem>& problems)
{
    std::vector<Problem> listed = problems;
    std::stable_partition(listed.begin(), listed.end(), [](const Problem& problem) {
        return problem.severity == Severity::Error;
    });
    // The first pass moved the errors to the front; this pass puts warnings before the remaining
    // problems. Both passes keep the original order within each group, so W1, E1, I1, W2, E2
    // becomes E1, E2, W1, W2, I1.
    std::stable_partition(
        std::find_if(listed.begin(), listed.end(),
                     [](const Problem& problem) { return problem.severity != Severity::Error; }),
        listed.end(), [](const Problem& problem) { return problem.severity == Severity::Warning; });
    return listed;
}

std::string describeAll(const std::vector<Problem>& problems, const LangStrings& strings)
{
    std::string text;
    // A newline goes only between texts, so an empty list gives an empty string.
    for (const Problem& problem : problems)
        text += (text.empty() ? "" : "\n") + describe(problem, strings);
    return text;
}

} // namespace telvan
