#include "site/SiteDialog.h"

#include "app/Beside.h"
#include "app/UiText.h"
#include "base/FileIo.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace telvan {

namespace {

constexpr int kColumns = 10;
constexpr int kPingColumn = 9;

// A CSV field, quoted when it holds a separator, a quote or a line break.
QString csvField(const QString& text)
{
    if (!text.contains(QRegularExpression("[,\"\\r\\n]")))
        return text;
    return "\"" + QString(text).replace("\"", "\"\"") + "\"";
}

} // namespace

SiteDialog::SiteDialog(DialogContext context, QWidget* parent)
    : QDialog(parent), context_(context), summary_(new QLabel(this)),
      table_(new QTableWidget(this)), problems_(new QPlainTextEdit(this)),
      refresh_(new QPushButton(this)), ping_(new QPushButton(this)), export_(new QPushButton(this)),
      close_(new QPushButton(this))
{
    setObjectName("TFSite");
    summary_->setObjectName("L_Site");
    summary_->setTextFormat(Qt::PlainText);
    table_->setObjectName("SG_Site");
    table_->setColumnCount(kColumns);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);
    problems_->setObjectName("M_Site_Problems");
    problems_->setReadOnly(true);
    problems_->setMaximumHeight(90);
    refresh_->setObjectName("Btn_Refresh");
    ping_->setObjectName("Btn_Ping");
    export_->setObjectName("Btn_Export");
    close_->setObjectName("Btn_Close");
    for (QPushButton* button : {refresh_, ping_, export_, close_}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(120);
    }
    connect(refresh_, &QPushButton::clicked, this, &SiteDialog::refresh);
    connect(ping_, &QPushButton::clicked, this, &SiteDialog::pingAll);
    connect(export_, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(
            this, export_->text(), qs(pathToUtf8(context_.state.AppDir / "site.csv")),
            "CSV (*.csv)");
        if (!file.isEmpty())
            exportCsv(pathFromUtf8(file.toStdString()));
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refresh_);
    buttons->addWidget(ping_);
    buttons->addWidget(export_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(table_, 1);
    layout->addWidget(problems_);
    layout->addLayout(buttons);
    resize(1100, 520);
}

void SiteDialog::showEvent(QShowEvent* event)
{
    setTexts();
    refresh();
    QDialog::showEvent(event);
}

void SiteDialog::setTexts()
{
    setWindowTitle(qs(context_.text(Msg::SiteTitle)));
    refresh_->setText(qs(context_.text(Msg::SiteRefresh)));
    ping_->setText(qs(context_.text(Msg::SitePingAll)));
    export_->setText(qs(context_.text(Msg::SiteExport)));
    close_->setText(qs(context_.text(Msg::ProbeClose)));
    QStringList headers;
    for (int column = 0; column < kColumns; ++column)
        headers << headerText(column);
    table_->setHorizontalHeaderLabels(headers);
}

QString SiteDialog::headerText(int column) const
{
    return qs(context_.text(nthAfter(Msg::SiteColumnName, column)));
}

std::vector<QStringList> SiteDialog::rows() const
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    std::vector<QStringList> rows;
    for (std::size_t index = 0; index < site_.entries.size(); ++index) {
        const SiteEntry& entry = site_.entries[index];
        QString last;
        if (entry.lastUpdate) {
            last = qs(entry.lastUpdate->manifest.timeLocal);
            if (entry.lastUpdate->manifest.updaterExitCode)
                last += " (" + QString::number(*entry.lastUpdate->manifest.updaterExitCode) + ")";
        }
        const int reachable = index < reachable_.size() ? reachable_[index] : kNotPinged;
        rows.push_back(
            {qs(entry.name), qs(entry.address),
             text(entry.dmxOutput ? Msg::DmxOutputWord : Msg::DmxInputWord) + " " +
                 QString::number(entry.channels),
             QString::number(entry.readRules) + " / " + QString::number(entry.writeRules),
             QString::number(entry.errors), QString::number(entry.warnings),
             text(nthAfter(Msg::ImagesMissing, static_cast<int>(entry.images))),
             text(!entry.changedSinceUpdate   ? Msg::SinceNeverSent
                  : *entry.changedSinceUpdate ? Msg::SinceChanged
                                              : Msg::SinceAsSent),
             last,
             reachable == kNotPinged
                 ? QString()
                 : text(reachable == 1 ? Msg::PingAnswers : Msg::PingNoAnswer)});
    }
    return rows;
}

void SiteDialog::refresh()
{
    const std::filesystem::path projects = context_.state.ProjectsDir;
    site_ = readSite(projects, context_.strings);
    reachable_.assign(site_.entries.size(), kNotPinged);
    summary_->setText(qs(withValues(context_.text(Msg::SiteCount),
                                    {std::to_string(site_.entries.size()), pathToUtf8(projects)})));
    const std::vector<QStringList> lines = rows();
    table_->setRowCount(static_cast<int>(lines.size()));
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
        const SiteEntry& entry = site_.entries[static_cast<std::size_t>(row)];
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(lines[static_cast<std::size_t>(row)][column]);
            if ((column == 4 && entry.errors > 0) ||
                (column == 6 && entry.images != ImagesState::Current) ||
                (column == 7 && entry.changedSinceUpdate.value_or(false)))
                item->setForeground(QColor(0xB0, 0x20, 0x20));
            table_->setItem(row, column, item);
        }
    }
    table_->resizeColumnsToContents();
    QStringList problems;
    for (const SiteProblem& problem : site_.problems)
        problems << qs(siteProblemText(problem, ", ", context_.strings));
    problems_->setPlainText(problems.join("\n"));
    problems_->setVisible(!problems.isEmpty());
}

void SiteDialog::pingAll()
{
    if (pinging_.joinable())
        return;
    ping_->setEnabled(false);
    pinging_ = runBeside<std::vector<bool>>(
        this, [entries = site_.entries] { return pingEntries(entries); },
        [this](std::vector<bool> reachable) {
            pinging_.join();
            ping_->setEnabled(true);
            for (std::size_t index = 0; index < reachable.size() && index < reachable_.size();
                 ++index) {
                reachable_[index] = reachable[index] ? 1 : 0;
                if (QTableWidgetItem* item = table_->item(static_cast<int>(index), kPingColumn))
                    item->setText(
                        qs(context_.text(reachable[index] ? Msg::PingAnswers : Msg::PingNoAnswer)));
            }
            emit pinged();
        });
}

bool SiteDialog::exportCsv(const std::filesystem::path& file)
{
    QStringList lines;
    QStringList header;
    for (int column = 0; column < kColumns; ++column)
        header << csvField(headerText(column));
    lines << header.join(",");
    for (const QStringList& row : rows()) {
        QStringList fields;
        for (const QString& field : row)
            fields << csvField(field);
        lines << fields.join(",");
    }
    const QByteArray bytes = (lines.join("\r\n") + "\r\n").toUtf8();
    return context_.reportUnlessSaved(
        writeFileAtomically(
            file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
        file);
}

} // namespace telvan
