#pragma once
// "History...": the updates recorded for the open configuration, each comparable with the
// images in bin now, and its folder one click away.
#include "app/DialogContext.h"
#include "update/UpdateArchive.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QPushButton;
class QTableView;

namespace telvan {

class HistoryModel;

class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryDialog(DialogContext context, QWidget* parent);

    // Reads the entries again and takes the texts.
    void FormShow();
    // The differences between the selected entry's images and those in bin now.
    void compareWithCurrent();
    void openFolder();

    QTableView* entries() const { return table_; }
    QPlainTextEdit* comparison() const { return comparison_; }
    // The evidence kept of the bus, newest first, beside the updates.
    QTableWidget* evidence() const { return evidence_; }
    const HistoryModel& model() const { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillEvidence();
    const ArchiveEntry* selected() const;

    DialogContext context_;
    HistoryModel* model_;
    QLabel* empty_;
    QTableView* table_;
    QPushButton* compare_;
    QPushButton* openFolder_;
    QPushButton* close_;
    QPlainTextEdit* comparison_;
    QLabel* evidenceHeading_;
    QTableWidget* evidence_;
};

} // namespace telvan
