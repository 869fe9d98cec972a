#pragma once
// "Site...": every configuration of PROJECTS in one table, as a site of converters: what each
// device runs, its problems, whether its images are current, whether it changed since it was
// last sent, whether it answers a ping (all at once, beside the event loop); the site's problems
// under it; the table exported as CSV, the inventory a site keeps. The selected configurations
// are checked, built, reported in one PDF or updated one device after the other, with a result
// for each.
#include "app/DialogContext.h"
#include "site/SiteActions.h"

#include <QDialog>

#include <stop_token>
#include <thread>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace telvan {

class SiteDialog : public QDialog
{
    Q_OBJECT

public:
    SiteDialog(DialogContext context, QWidget* parent);

    // Reads every configuration again, beside the event loop; `refreshed` says when the table is
    // filled. The selected configurations stay selected.
    void refresh();
    // Pings every device at once; the Ping column fills when they have answered or not.
    void pingAll();
    // The table as CSV (a header line, one row a configuration); false and said when it fails.
    bool exportCsv(const std::filesystem::path& file);

    // The actions on the selected rows; `actionDone` says when the results are shown.
    void checkSelected();
    void buildSelected();
    // One PDF: the site's table of the selected configurations, then each one's report.
    bool reportSelected(const std::filesystem::path& pdf);
    // Asks first, naming each device with what changes on it.
    void updateSelected();
    // Ends the batch after the device being updated.
    void stopAfterThisDevice();

    QTableWidget* table() const { return table_; }
    QTableWidget* results() const { return results_; }
    QPlainTextEdit* problems() const { return problems_; }
    QLabel* summary() const { return summary_; }
    QLabel* progress() const { return progress_; }
    const Site& site() const { return site_; }

    void reject() override;

signals:
    void refreshed();
    void pinged();
    void actionDone();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Writes the address typed in a row's address cell; a refused one is said and put back.
    void changeAddress(int row, const QString& typed);
    void setTexts();
    void joinWorker();
    std::vector<QStringList> rows() const;
    QString headerText(int column) const;
    void fillTable(const std::vector<std::string>& selectedNames);
    std::vector<SiteEntry> selectedEntries() const;
    void setBusy(bool busy);
    // The results' heading names the action; its rows go until the action's results come.
    void beginResults(const QString& action);
    void showResults(const QString& action, const std::vector<SiteActionResult>& results);
    // The whole of a result: every detail and the updater's own words.
    void showWholeResult(int row);

    DialogContext context_;
    Site site_;
    // Per configuration: 1 answers, 0 no answer, kNotPinged before a ping.
    static constexpr int kNotPinged = -1;
    std::vector<int> reachable_;
    bool busy_ = false;
    QLabel* summary_;
    QTableWidget* table_;
    QPlainTextEdit* problems_;
    QSplitter* splitter_ = nullptr;
    QGroupBox* resultsBox_;
    QTableWidget* results_;
    std::vector<SiteActionResult> shownResults_;
    // The language the results are worded in: results of another are not shown.
    std::string resultsLanguage_;
    QLabel* progress_;
    QPushButton* check_;
    QPushButton* build_;
    QPushButton* report_;
    QPushButton* update_;
    QPushButton* stop_;
    QPushButton* refresh_;
    QPushButton* ping_;
    QPushButton* export_;
    QPushButton* close_;
    // Between devices, and (when the window closes) the wait for the updater under way.
    std::stop_source betweenDevices_;
    std::stop_source endWait_;
    // Last, so that they are joined before the widgets they report to go away.
    std::jthread pinging_;
    std::jthread working_;
};

} // namespace telvan
