#pragma once
// The import's preview as a window: its text, a read-only grid of the rows with the refused cells
// marked, and Replace, Append and Cancel.
#include "app/ImportPreview.h"

#include <QDialog>

class QTableWidget;

namespace telvan {

class ImportPreviewDialog : public QDialog
{
public:
    ImportPreviewDialog(const ImportPreview& preview, QWidget* parent);

    ImportChoice choice() const { return choice_; }
    QTableWidget& grid() { return *grid_; }

private:
    QTableWidget* grid_ = nullptr;
    ImportChoice choice_ = ImportChoice::Cancel;
};

} // namespace telvan
