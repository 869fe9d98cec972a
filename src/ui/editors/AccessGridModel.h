#pragma once
// A Qt model over one table of the Modbus access table editor.
#include "editors/AccessColumns.h"
#include "editors/CellTable.h"
#include "lang/ULanguage.h"

#include <QAbstractTableModel>

namespace telvan {

// Model row r shows grid row r + 1: the grid's header row is the view's header.
class AccessGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    AccessGridModel(CellTable& table, AccessTableKind kind, const LangStrings& strings,
                    QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const AccessColumn& column(int logical) const
    {
        return columns_[static_cast<std::size_t>(logical)];
    }
    // Sets one cell by grid row and logical column, telling the views.
    void setCell(int column, int gridRow, const std::string& text);
    // Runs `change`, which may replace the whole table, and tells the views.
    template <class Change> void reload(Change change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    // The header texts changed with the language.
    void retranslate();

private:
    CellTable& table_;
    std::span<const AccessColumn> columns_;
    const LangStrings& strings_;
};

} // namespace telvan
