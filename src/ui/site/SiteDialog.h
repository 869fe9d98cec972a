#pragma once
// "Site...": every configuration of PROJECTS in one table, as a site of converters: what each
// device runs, its problems, whether its images are current, whether it changed since it was
// last sent, whether it answers a ping (all at once, beside the event loop); the site's problems
// under it; the table exported as CSV, the inventory a site keeps.
#include "app/DialogContext.h"
#include "site/SiteList.h"

#include <QDialog>

#include <thread>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace telvan {

class SiteDialog : public QDialog
{
    Q_OBJECT

public:
    SiteDialog(DialogContext context, QWidget* parent);

    // Reads every configuration again.
    void refresh();
    // Pings every device at once; the Ping column fills when they have answered or not.
    void pingAll();
    // The table as CSV (a header line, one row a configuration); false and said when it fails.
    bool exportCsv(const std::filesystem::path& file);

    QTableWidget* table() const { return table_; }
    QPlainTextEdit* problems() const { return problems_; }
    QLabel* summary() const { return summary_; }
    const Site& site() const { return site_; }

signals:
    void pinged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setTexts();
    std::vector<QStringList> rows() const;
    QString headerText(int column) const;

    DialogContext context_;
    Site site_;
    // Per configuration: 1 answers, 0 no answer, kNotPinged before a ping.
    static constexpr int kNotPinged = -1;
    std::vector<int> reachable_;
    QLabel* summary_;
    QTableWidget* table_;
    QPlainTextEdit* problems_;
    QPushButton* refresh_;
    QPushButton* ping_;
    QPushButton* export_;
    QPushButton* close_;
    // Last, so that it is joined before the widgets it reports to go away.
    std::jthread pinging_;
};

} // namespace telvan
