#pragma once
// The updates recorded for a configuration, a row each: when, to which address, with which
// option, and how it ended (in red when it failed or its record is damaged).
#include "lang/TextTable.h"
#include "update/UpdateArchive.h"

#include <QAbstractTableModel>

#include <vector>

namespace telvan {

class HistoryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Time, Address, Option, Result, ColumnCount };

    HistoryModel(const LangStrings& strings, QObject* parent);

    void setEntries(std::vector<ArchiveEntry> entries);
    const std::vector<ArchiveEntry>& entries() const { return entries_; }
    // The entry of `row`, or nothing outside the list.
    const ArchiveEntry* entryAt(int row) const;
    // The texts changed with the language.
    void retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString cellText(const ArchiveEntry& entry, int column) const;

    const LangStrings& strings_;
    std::vector<ArchiveEntry> entries_;
};

} // namespace telvan
