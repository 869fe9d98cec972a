/*
 * A read-only table model over a vector of archive entries, with one row per entry and ColumnCount
 * columns, whose texts come from each manifest and the language strings it was given. setEntries
 * replaces the whole list under a model reset, so views drop their rows and selection. retranslate
 * only signals that every header and cell changed, so views fetch their texts again in the current
 * language. Rows whose entry is damaged, or whose updater exited non-zero, are drawn in red.
 */
#include "update/HistoryModel.h"

#include "app/UiText.h"
#include "base/Text.h"
#include "lang/MessageId.h"

#include <QColor>

namespace telvan {

HistoryModel::HistoryModel(const LangStrings& strings, QObject* parent)
    : QAbstractTableModel(parent), strings_(strings)
{}

void HistoryModel::setEntries(std::vector<ArchiveEntry> entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

const ArchiveEntry* HistoryModel::entryAt(int row) const
{
    // A pointer it returns stays valid only until the next setEntries.
    if (row < 0 || row >= rowCount())
        return nullptr;
    return &entries_[static_cast<std::size_t>(row)];
}

void HistoryModel::retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // Skipped when empty, because index(0, 0) would be invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString HistoryModel::cellText(const ArchiveEntry& entry, int column) const
{
    const UpdateManifest& manifest = entry.manifest;
    // Control characters in manifest values are escaped before display.
    const auto shown = [](const std::string& value) {
        return qs(escapeControlCharacters(value));
    };
    switch (column) {
    case Time:
        return shown(manifest.timeLocal);
    case Address:
        return shown(manifest.deviceAddress);
    case Option:
        // The option, followed by " + " and the read-back word when readBack is set.
        return shown(manifest.updateOption) +
               (manifest.readBack ? " + " + qs(strings_[Msg::UpdateReadBack]) : QString());
    // Any other column shows the outcome. Damage wins, then a missing exit code; otherwise, for
    // exit code 3, the exit-code text, "3" and the failed text.
    default:
        if (entry.damage)
            return qs(strings_[Msg::HistoryDamaged] + describe(*entry.damage, strings_));
        if (!manifest.updaterExitCode)
            return qs(strings_[Msg::HistoryNotRecorded]);
        return qs(strings_[Msg::HistoryExitCode]) + QString::number(*manifest.updaterExitCode) +
               qs(strings_[*manifest.updaterExitCode != 0 ? Msg::HistoryFailed
                                                          : Msg::HistorySucceeded]);
    }
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    const ArchiveEntry* entry = entryAt(index.row());
    if (!entry || index.column() < 0 || index.column() >= ColumnCount)
        return {};
    // The tooltip repeats the display text, so a cell cut short by its column width can still be
    // read whole.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return cellText(*entry, index.column());
    const std::optional<std::int64_t>& exit = entry->manifest.updaterExitCode;
    // Red marks a damaged entry or a non-zero exit; a missing exit code on an undamaged entry
    // stays in the normal colour.
    if (role == Qt::ForegroundRole && (entry->damaged() || (exit && *exit != 0)))
        return QColor(0xC0, 0x10, 0x10);
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Headers are the message ids that follow HistoryColumnTime, one per section, so those ids
    // must stay in column order.
    return qs(strings_[nthAfter(Msg::HistoryColumnTime, section)]);
}

} // namespace telvan
