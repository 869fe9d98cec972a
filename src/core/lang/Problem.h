#pragma once
// The one kind of fault: a problem found in a project, with where it is and which message says
// it; `describe` words it for the user through the text table.
#include "lang/MessageId.h"
#include "lang/TextTable.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace telvan {

enum class Severity { Error, Warning, Information };

struct Problem
{
    Msg message{};
    Severity severity = Severity::Error;
    // Where: the file's name, the section or table, the row (from 1; 0 for none) and the
    // attribute or column. Each may be empty.
    std::string file{};
    std::string section{};
    int row = 0;
    std::string attribute{};
    // What follows the message: a bound, a name or the system's words.
    std::string value{};
    // For an overlap: the other row whose bytes are the same (from 1; 0 for none).
    int otherRow = 0;

    bool operator==(const Problem&) const = default;
};

// The text a user reads, in one of two shapes:
// - in a file: "FILE[, SECTION][ row N]: MESSAGEVALUE", or "FILE MESSAGEVALUE" when the problem
//   is the file's as a whole;
// - in an editor's table: "Error row N" + MESSAGE + VALUE, or MESSAGE + VALUE for a field;
// - an overlap, named once for both rows: "[FILE, SECTION: ]Rows N and M both fill bytes VALUE"
//   (or "take" in the Write table).
std::string describe(const Problem& problem, const LangStrings& strings);

// `text` with %1, %2... replaced by `values`, so that a translation can put them in its order.
std::string withValues(std::string text, std::initializer_list<std::string> values);

// The last byte of the converter's data area, which the list names when a rule runs past it.
inline constexpr int kLastDataAreaByte = 1499;

// The words of the editor's problems list, where the severity, table, row and column stand in
// columns of their own: an overlap named once by both rows ("Rows 3 and 6 both fill bytes
// 46-47"), a rule past the data area with its bytes, and otherwise the
// message alone, without its file, table and row.
std::string describeForList(const Problem& problem, const LangStrings& strings);

// The problems as a list shows them: errors first, then warnings, then information, each in the
// order found.
std::vector<Problem> listedProblems(const std::vector<Problem>& problems);

// Each problem described, one per line.
std::string describeAll(const std::vector<Problem>& problems, const LangStrings& strings);

// The first of `problems`, if any.
inline std::optional<Problem> firstProblem(std::vector<Problem> problems)
{
    if (problems.empty())
        return std::nullopt;
    return std::move(problems.front());
}

// Collects the problems a check reports, or only the first: checks are written once against this
// and serve both what OK does (the first problem) and a list of every problem.
class ProblemSink
{
public:
    explicit ProblemSink(bool firstOnly) : firstOnly_(firstOnly) {}
    // Adds `problem`; false when the check should stop looking.
    bool add(Problem problem)
    {
        problems_.push_back(std::move(problem));
        return !firstOnly_;
    }
    bool done() const { return firstOnly_ && !problems_.empty(); }
    std::vector<Problem>& problems() { return problems_; }

private:
    bool firstOnly_;
    std::vector<Problem> problems_;
};

} // namespace telvan
