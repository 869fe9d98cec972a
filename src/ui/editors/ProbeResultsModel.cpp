/*
 * Keeps one line per probe rule beside that rule and shows them as a nine-column table. setRules
 * builds the lines and gives each valid write rule its value text from the write area. setOutcome
 * replaces a line's outcome as a pass reports it, and writeArea turns the edited value text back
 * into bytes before the next pass. rules_ and lines_ are resized together by setRules, so one row
 * index serves both. Text, tooltips and backgrounds are worked out in data on each request, and
 * only the Values cell of a valid write rule takes edits.
 */
#include "editors/ProbeResultsModel.h"

#include "app/UiText.h"
#include "bus/ProbeReport.h"
#include "bus/ProbeWriteData.h"
#include "files/AccessColumns.h"
#include "lang/MessageId.h"

#include <QColor>
#include <QRegularExpression>

namespace telvan {

namespace {

// The access editor's own header text of its Mnemonic column.
constexpr Msg kMnemonicHeader = static_cast<Msg>(detail::kReadColumns[13].header);

} // namespace

QColor statusColour(ProbeStatus status)
{
    // Every status not named here, RuleInvalid and BadReply among them, falls to the default
    // colour.
    switch (status) {
    case ProbeStatus::Answered:
        return QColor(0xD6, 0xF5, 0xD0);
    case ProbeStatus::TimedOut:
        return QColor(0xFF, 0xE2, 0xB0);
    case ProbeStatus::NotSent:
    case ProbeStatus::NotRun:
        return QColor(0xEC, 0xEC, 0xEC);
    default:
        return QColor(0xFF, 0xCC, 0xCC);
    }
}

namespace {

// "258 65535" for registers, "1 0 1" for bits: what a write rule sends, as the user edits it.
QString plainValues(const std::vector<std::uint16_t>& values)
{
    QStringList parts;
    for (const std::uint16_t value : values)
        parts << QString::number(value);
    return parts.join(' ');
}

// Numbers separated by blanks, commas or semicolons: decimal, 0x hexadecimal, or negative for
// a signed register; nothing when one is not a value of the rule's kind.
std::optional<std::vector<std::uint16_t>> parseValues(const QString& text, const ProbeRule& rule)
{
    std::vector<std::uint16_t> values;
    // Splits on any run of blanks, commas or semicolons and drops empty parts, so "1, 2;;3" gives
    // three parts and an empty text gives none.
    for (const QString& part : text.split(QRegularExpression("[\\s,;]+"), Qt::SkipEmptyParts)) {
        bool ok = false;
        // Only a leading 0x, in either case, selects base 16: "0x1F" reads as 31, while "1F" fails
        // in base 10 and makes the whole text unreadable.
        const qlonglong value = part.startsWith("0x", Qt::CaseInsensitive)
                                    ? part.mid(2).toLongLong(&ok, 16)
                                    : part.toLongLong(&ok, 10);
        // Bit rules take only 0 or 1, and register rules take -32768 to 65535; a negative value
        // wraps in the cast below, so -1 is kept as 65535.
        if (!ok || value < (rule.bits() ? 0 : -32768) || value > (rule.bits() ? 1 : 65535))
            return std::nullopt;
        values.push_back(static_cast<std::uint16_t>(value));
    }
    // The count must match exactly: for a count of 3, both "1 2" and "1 2 3 4" are rejected.
    if (static_cast<int>(values.size()) != rule.count)
        return std::nullopt;
    return values;
}

} // namespace

ProbeResultsModel::ProbeResultsModel(const LangStrings& strings, QObject* parent)
    : QAbstractTableModel(parent), strings_(strings)
{}

void ProbeResultsModel::setRules(std::vector<ProbeRule> rules, const DataBytes& writeArea)
{
    // Both vectors may change size, so the whole model is reset; each line starts with no outcome
    // and unedited, and read rules get their values only from an outcome.
    beginResetModel();
    rules_ = std::move(rules);
    lines_.assign(rules_.size(), {});
    for (std::size_t index = 0; index < rules_.size(); ++index)
        if (rules_[index].write() && rules_[index].valid)
            lines_[index].values = plainValues(valuesAt(rules_[index], writeArea));
    endResetModel();
}

void ProbeResultsModel::clearOutcomes()
{
    // Only outcomes are dropped: value text and the edited flag stay, so the next pass sends what
    // the user typed.
    for (std::size_t index = 0; index < rules_.size(); ++index)
        if (rules_[index].valid)
            lines_[index].outcome.reset();
    // Skips the signal on an empty table, where rowCount() - 1 would be -1.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, Columns - 1));
}

void ProbeResultsModel::setOutcome(std::size_t index, const RuleOutcome& outcome)
{
    if (index >= lines_.size())
        return;
    Line& line = lines_[index];
    line.outcome = outcome;
    // For a write rule the reported values replace the value text, while the edited flag stays
    // set.
    if (rules_[index].write())
        line.values = plainValues(outcome.values);
    const int row = static_cast<int>(index);
    emit dataChanged(this->index(row, 0), this->index(row, Columns - 1));
}

std::optional<DataBytes> ProbeResultsModel::writeArea(const DataBytes& base)
{
    // Works on a copy of base, so unedited write rules leave their bytes as base holds them.
    DataBytes area = base;
    bool readable = true;
    for (std::size_t index = 0; index < rules_.size(); ++index) {
        const ProbeRule& rule = rules_[index];
        Line& line = lines_[index];
        if (!rule.write() || !rule.valid || !line.edited)
            continue;
        const std::optional<std::vector<std::uint16_t>> values = parseValues(line.values, rule);
        // The flag is set again on each call for every edited line, so a corrected value loses its
        // red background on the next call; only the background role is announced.
        line.unreadable = !values;
        const int row = static_cast<int>(index);
        emit dataChanged(this->index(row, 0), this->index(row, Columns - 1), {Qt::BackgroundRole});
        // A bad value does not stop the loop, so every edited line is checked and marked before
        // nothing is returned.
        if (!values) {
            readable = false;
            continue;
        }
        // Bit values are narrowed to bytes for placeBits; parseValues already limited them to 0
        // and 1.
        if (rule.bits())
            placeBits(rule, std::vector<std::uint8_t>(values->begin(), values->end()), area);
        else
            placeRegisters(rule, *values, area);
    }
    if (!readable)
        return std::nullopt;
    return area;
}

QString ProbeResultsModel::details(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const Line& line = lines_[static_cast<std::size_t>(row)];
    // Empty until the line has an outcome.
    return line.outcome
               ? qs(outcomeValuesText(rules_[static_cast<std::size_t>(row)], *line.outcome))
               : QString();
}

std::optional<RegisterDecoding> ProbeResultsModel::decoding(int row) const
{
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    const std::optional<RuleOutcome>& outcome = lines_[static_cast<std::size_t>(row)].outcome;
    return outcome ? readingDecoded(rules_[static_cast<std::size_t>(row)], *outcome) : std::nullopt;
}

int ProbeResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rules_.size());
}

int ProbeResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns;
}

bool ProbeResultsModel::editable(int row) const
{
    const ProbeRule& rule = rules_[static_cast<std::size_t>(row)];
    return rule.write() && rule.valid;
}

QString ProbeResultsModel::text(int row, int column) const
{
    const ProbeRule& rule = rules_[static_cast<std::size_t>(row)];
    const Line& line = lines_[static_cast<std::size_t>(row)];
    switch (column) {
    case Row:
        return QString::number(rule.row);
    case Mnemonic:
        return qs(rule.mnemonic);
    case Slave:
        return QString::number(rule.slave);
    case Function:
        return qs(functionText(rule.function, strings_));
    case Address:
        return QString::number(rule.address);
    case Count:
        return QString::number(rule.count);
    case Status:
        // An invalid rule shows the RuleInvalid text even without an outcome; the message is found
        // by that status's offset from the Answered message.
        if (!rule.valid)
            return qs(strings_[nthAfter(Msg::ProbeStatusAnswered,
                                        static_cast<int>(ProbeStatus::RuleInvalid))]);
        return line.outcome ? qs(outcomeStatusText(*line.outcome, strings_)) : QString();
    case Time:
        // No time for rules that were not sent or are invalid; otherwise microseconds are shown as
        // milliseconds with one decimal, so 2500 reads 2.5.
        if (!line.outcome || line.outcome->status == ProbeStatus::NotSent ||
            line.outcome->status == ProbeStatus::RuleInvalid)
            return {};
        return QString::number(static_cast<double>(line.outcome->roundTripUs) / 1000.0, 'f', 1);
    default:
        // The Values column: write rules show their editable text, and read rules show the full
        // value list of their outcome.
        if (rule.write())
            return line.values;
        return details(row);
    }
}

QVariant ProbeResultsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Line& line = lines_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(index.row(), index.column());
    case Qt::ToolTipRole:
        if (index.column() == Values && line.outcome)
            return details(index.row());
        return qs(rules_[static_cast<std::size_t>(index.row())].mnemonic);
    case Qt::BackgroundRole:
        // A value text that writeArea could not read takes the BadReply colour, ahead of the
        // status colour of the rest of the line.
        if (index.column() == Values && line.unreadable)
            return statusColour(ProbeStatus::BadReply);
        return line.outcome ? QVariant(statusColour(line.outcome->status)) : QVariant();
    default:
        return {};
    }
}

bool ProbeResultsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The text is stored as typed and marked edited; it is parsed only when writeArea runs.
    if (role != Qt::EditRole || index.column() != Values || !editable(index.row()))
        return false;
    Line& line = lines_[static_cast<std::size_t>(index.row())];
    line.values = value.toString();
    line.edited = true;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ProbeResultsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags shown = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == Values && editable(index.row()) ? shown | Qt::ItemIsEditable : shown;
}

QVariant ProbeResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= Columns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == Mnemonic)
        return qs(strings_[kMnemonicHeader]);
    // Header messages follow Msg::ProbeColumnRow in column order with no entry for Mnemonic, so
    // columns after it step back one: Slave (2) reads the message at offset 1.
    return qs(strings_[nthAfter(Msg::ProbeColumnRow, section < Mnemonic ? section : section - 1)]);
}

} // namespace telvan
