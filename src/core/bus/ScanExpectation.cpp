/*
 * Compares a bus scan with the slaves the configuration's rules name. slavesNamed collects each
 * sent rule's table and row under its SlaveId. expectScan indexes the finds by slave, then sorts
 * each named slave into answered, silent (scanned with no find) or notAsked (not scanned). It also
 * records answered slaves that were found only at a serial setting other than the configured one,
 * and lists found slaves that no rule names. rulesText and rowRanges shorten rule lists to text
 * such as "Read rows 4-5, 9". expectationLines turns the whole result into localized lines through
 * withValues.
 */
#include "bus/ScanExpectation.h"

#include "lang/AddedTexts.h"

#include <algorithm>
#include <set>

namespace telvan {

namespace {

// Only baud rate, parity and stop bits are compared; no other field of SerialLine counts.
bool sameSetting(const SerialLine& a, const SerialLine& b)
{
    return a.baudRate == b.baudRate && a.parity == b.parity && a.stopBits == b.stopBits;
}

// "4-5, 9".
std::string rowRanges(const std::vector<int>& rows)
{
    // Expects `rows` sorted, and folds each run of consecutive numbers into "first-last". For {4,
    // 5, 9}: first=0 and last moves to 1, giving "4-5"; then first=2 gives ", 9".
    std::string text;
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        if (!text.empty())
            text += ", ";
        text += std::to_string(rows[first]);
        if (last > first)
            text += "-" + std::to_string(rows[last]);
        first = last + 1;
    }
    return text;
}

std::string slavesText(const std::vector<ExpectedSlave>& slaves, const LangStrings& strings,
                       bool withRules)
{
    // An empty list is shown as the ScanNone text rather than as nothing.
    if (slaves.empty())
        return strings[Msg::ScanNone];
    std::string text;
    for (const ExpectedSlave& slave : slaves) {
        // With rules, entries are separated by "; " and each one carries its rules in parentheses,
        // because the rule text itself holds commas: "3 (Read rows 4-5, 9); 7 (Write row 2)".
        if (!text.empty())
            text += withRules ? "; " : ", ";
        text += std::to_string(slave.slave);
        if (withRules)
            text += " (" + rulesText(slave.rules, strings) + ")";
    }
    return text;
}

} // namespace

std::map<int, std::vector<RuleRef>> slavesNamed(const Configuration& configuration)
{
    std::map<int, std::vector<RuleRef>> named;
    // The map keeps slaves in ascending order. A slave named by several rules collects all of
    // them, in configuration.sent order.
    for (const SentRule& rule : configuration.sent)
        named[rule.record.SlaveId].push_back({rule.table, rule.row});
    return named;
}

ScanExpectation expectScan(const Configuration& configuration, const std::vector<int>& ids,
                           const std::vector<ScanFind>& found)
{
    const SerialLine configured = configuration.settings.line();
    // A set makes the membership test direct and ignores IDs scanned more than once.
    const std::set<int> scanned(ids.begin(), ids.end());
    std::map<int, std::vector<const ScanFind*>> answers;
    // Pointers into `found` stay valid only while `found` lives, and they are used only inside
    // this call.
    for (const ScanFind& find : found)
        answers[find.slave].push_back(&find);
    const std::map<int, std::vector<RuleRef>> named = slavesNamed(configuration);

    ScanExpectation expectation;
    for (const auto& [slave, rules] : named) {
        const ExpectedSlave expected{slave, rules};
        const auto answer = answers.find(slave);
        // A named slave with no find is silent if it was among the scanned IDs, otherwise it was
        // not asked.
        if (answer == answers.end()) {
            (scanned.contains(slave) ? expectation.silent : expectation.notAsked)
                .push_back(expected);
            continue;
        }
        expectation.answered.push_back(expected);
        // Over Modbus TCP no find has a line; on a serial line one at the configuration's
        // setting is enough.
        const std::vector<const ScanFind*>& finds = answer->second;
        // A find without a line comes from Modbus TCP and counts as matching. One serial find at
        // the configured setting clears the slave.
        const bool atConfigured = std::any_of(finds.begin(), finds.end(), [&](const ScanFind* f) {
            return !f->line || sameSetting(*f->line, configured);
        });
        // Reached only when every find has a line and none matches, so the first find's line
        // exists and is the one reported.
        if (!atConfigured)
            expectation.otherLine.push_back({slave, *finds.front()->line});
    }
    // Iterating the map reports each unnamed slave once, in ascending order, however many finds it
    // had.
    for (const auto& [slave, finds] : answers)
        if (!named.contains(slave))
            expectation.unexpected.push_back(slave);
    return expectation;
}

std::string rulesText(const std::vector<RuleRef>& rules, const LangStrings& strings)
{
    std::string text;
    // Read rows always come before Write rows, whatever order the rules are in.
    for (const AccessTableKind table : {AccessTableKind::Read, AccessTableKind::Write}) {
        std::vector<int> rows;
        for (const RuleRef& rule : rules)
            if (rule.table == table)
                rows.push_back(rule.row);
        if (rows.empty())
            continue;
        std::sort(rows.begin(), rows.end());
        const bool read = table == AccessTableKind::Read;
        // The singular or plural wording depends on the number of rows, not of ranges, so {4, 5}
        // takes the plural form even though it prints as "4-5".
        const Msg words = rows.size() == 1 ? (read ? Msg::ScanReadRow : Msg::ScanWriteRow)
                                           : (read ? Msg::ScanReadRows : Msg::ScanWriteRows);
        text += (text.empty() ? "" : "; ") + withValues(strings[words], {rowRanges(rows)});
    }
    return text;
}

std::string shortLineText(const SerialLine& line)
{
    // Parity 0, 1 and 2 print as N, O and E; any other value prints '?'. Data bits are always
    // written as 8, so 19200 baud, parity 0 and 1 stop bit give "19200 8N1".
    static constexpr char kParity[] = {'N', 'O', 'E'};
    return std::to_string(line.baudRate) + " 8" + (line.parity < 3 ? kParity[line.parity] : '?') +
           std::to_string(line.stopBits);
}

std::vector<std::string> expectationLines(const ScanExpectation& expectation,
                                          const SerialLine& configured, const LangStrings& strings)
{
    // The answered and silent lines are always present; silent slaves list their rules and
    // answered ones do not.
    std::vector<std::string> lines = {
        withValues(strings[Msg::ScanExpectedAnswered],
                   {slavesText(expectation.answered, strings, false)}),
        withValues(strings[Msg::ScanExpectedSilent],
                   {slavesText(expectation.silent, strings, true)}),
    };
    // The unexpected IDs are joined with ", ", or replaced by ScanNone when there are none.
    std::string unexpected;
    for (const int slave : expectation.unexpected)
        unexpected += (unexpected.empty() ? "" : ", ") + std::to_string(slave);
    lines.push_back(withValues(strings[Msg::ScanUnexpected],
                               {unexpected.empty() ? strings[Msg::ScanNone] : unexpected}));
    // The not-asked line appears only when that list has slaves. Each otherLine entry adds its own
    // line with the slave, the setting it was found at and the configured setting.
    if (!expectation.notAsked.empty())
        lines.push_back(withValues(strings[Msg::ScanNotAsked],
                                   {slavesText(expectation.notAsked, strings, true)}));
    for (const OtherLine& other : expectation.otherLine)
        lines.push_back(withValues(
            strings[Msg::ScanOtherLine],
            {std::to_string(other.slave), shortLineText(other.found), shortLineText(configured)}));
    return lines;
}

} // namespace telvan
