/*
 * Shows the access editor's analysis: a timing line with the estimated pass and bus load, a tab of
 * problems, and a tab with the data map of the shown table. refresh is the main entry: it builds
 * the configuration from the editor's tables, estimates timing, gathers problems, turns them into
 * per-cell marks for both tables and hands rule spans to the map. Read values given through
 * setReadValues are kept and shown only while the read table is shown. Texts are filled by
 * retranslate and updateTexts, which rely on the problems tab being index 0 and the map tab index
 * 1.
 */
#include "editors/AccessAnalysisPanel.h"

#include "analysis/DataArea.h"
#include "analysis/ProjectCheck.h"
#include "app/UiText.h"
#include "editors/DataMapView.h"
#include "editors/ProblemsPanel.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace telvan {

namespace {

// Any kind other than Read maps to the write section.
const char* sectionOf(AccessTableKind kind)
{
    return kind == AccessTableKind::Read ? access::kReadSection : access::kWriteSection;
}

// "slave 1, address 40001, Zone 7 temperature": what a byte's tool tip says of its rule.
QString ruleDescription(const CellTable& table, AccessTableKind kind, int row)
{
    // Reads the cell of the given attribute's column in this row, converted to a QString.
    const auto cell = [&](const char* attribute) {
        return qs(table.at(accessColumnOf(kind, attribute), row));
    };
    QString text = cell(access::kType) + ", slave " + cell(access::kSlaveId) + ", address " +
                   cell(access::kAddress);
    // The mnemonic is cut to 80 characters so a long name cannot swell the tool tip.
    if (const QString mnemonic = cell(access::kMnemonic); !mnemonic.isEmpty())
        text += ", " + mnemonic.left(80);
    return text;
}

} // namespace

AccessAnalysisPanel::AccessAnalysisPanel(const LangStrings& strings, QWidget* parent)
    : QWidget(parent), strings_(strings), timingLine_(new QLabel(this)),
      tabs_(new QTabWidget(this)), problems_(new ProblemsPanel(strings, this)),
      map_(new DataMapView(strings, this)), savePicture_(new QPushButton(this)),
      probeButton_(new QPushButton(this)), simulateButton_(new QPushButton(this)),
      scanButton_(new QPushButton(this)), benchButton_(new QPushButton(this))
{
    setObjectName("P_Analysis");
    timingLine_->setObjectName("L_Bus_Timing");
    timingLine_->setTextFormat(Qt::PlainText);
    tabs_->setObjectName("PC_Analysis");
    tabs_->setDocumentMode(true);
    savePicture_->setObjectName("Btn_Save_Map");
    // Auto-default is off on each button so that none becomes the default button when it has
    // focus.
    savePicture_->setAutoDefault(false);
    connect(savePicture_, &QPushButton::clicked, this, &AccessAnalysisPanel::savePictureAs);

    auto* mapPage = new QWidget;
    auto* scroll = new QScrollArea(mapPage);
    scroll->setWidget(map_);
    // The map keeps its own size inside the scroll area and is scrolled rather than stretched.
    scroll->setWidgetResizable(false);
    auto* mapLayout = new QVBoxLayout(mapPage);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->addWidget(scroll, 1);
    mapLayout->addWidget(savePicture_, 0, Qt::AlignLeft);
    // Tabs are added with empty titles; updateTexts fills them by index, so this order matters.
    tabs_->addTab(problems_, QString());
    tabs_->addTab(mapPage, QString());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 0);
    layout->setSpacing(2);
    probeButton_->setObjectName("Btn_Probe");
    probeButton_->setAutoDefault(false);
    simulateButton_->setObjectName("Btn_Simulate");
    simulateButton_->setAutoDefault(false);
    scanButton_->setObjectName("Btn_Scan");
    scanButton_->setAutoDefault(false);
    benchButton_->setObjectName("Btn_Bench");
    benchButton_->setAutoDefault(false);
    auto* topLine = new QHBoxLayout;
    topLine->setContentsMargins(0, 0, 0, 0);
    topLine->addWidget(timingLine_, 1);
    topLine->addWidget(simulateButton_);
    topLine->addWidget(scanButton_);
    topLine->addWidget(probeButton_);
    topLine->addWidget(benchButton_);
    layout->addLayout(topLine);
    layout->addWidget(tabs_, 1);
    // Fills every text once, so the panel is complete before any refresh.
    retranslate();
}

void AccessAnalysisPanel::retranslate()
{
    problems_->retranslate();
    savePicture_->setText(qs(strings_[Msg::SavePicture]));
    probeButton_->setText(qs(strings_[Msg::ProbeButton]));
    simulateButton_->setText(qs(strings_[Msg::SimulateButton]));
    scanButton_->setText(qs(strings_[Msg::ScanButton]));
    benchButton_->setText(qs(strings_[Msg::BenchButton]));
    updateTexts();
}

void AccessAnalysisPanel::updateTexts()
{
    tabs_->setTabText(0, qs(strings_[Msg::ProblemsTab]) + " (" + problems_->countText() + ")");
    tabs_->setTabText(1, qs(strings_[Msg::DataMapTab]));
    // The bus load is a fraction turned into a rounded percentage: 0.374 shows as 37 %.
    timingLine_->setText(qs(strings_[Msg::OnePass]) + qs(millisecondsText(timing_.passAnsweredUs)) +
                         qs(strings_[Msg::BusLoad]) +
                         QString::number(std::llround(timing_.busLoad * 100)) + " %");
}

void AccessAnalysisPanel::refresh(AccessTables editorTables, const CommParameters& parameters,
                                  AccessTableKind shown)
{
    const Configuration configuration = configurationOf(parameters, std::move(editorTables), {});
    const AccessTables& tables = configuration.tables;
    timing_ = estimateBusTiming(configuration);
    std::vector<Problem> problems = accessEditorProblems(tables, timing_);
    // Rows that look enabled but that the device would not run.
    for (Problem difference : configuration.differences)
        if (difference.file == kModbusAccessFileName) {
            difference.file.clear();
            problems.push_back(std::move(difference));
        }
    const AccessTableKind hidden =
        shown == AccessTableKind::Read ? AccessTableKind::Write : AccessTableKind::Read;
    // The section of the table not shown is what the problems panel receives.
    problems_->showProblems(problems, sectionOf(hidden));

    // Marks are rebuilt from scratch on each refresh, so fixed problems lose their frame.
    readMarks_.clear();
    writeMarks_.clear();
    for (const Problem& problem : problems) {
        // Problems without a row or section cannot be placed on a cell.
        if (problem.row == 0 || problem.section.empty())
            continue;
        const AccessTableKind kind = problem.section == access::kReadSection
                                         ? AccessTableKind::Read
                                         : AccessTableKind::Write;
        const int column = accessColumnOf(kind, problem.attribute.c_str());
        // An attribute with no column in that table leaves the problem unmarked.
        if (column < 0)
            continue;
        auto& marks = kind == AccessTableKind::Read ? readMarks_ : writeMarks_;
        // An overlap is one problem of two rows: both are framed.
        for (const int row : {problem.row, problem.otherRow}) {
            if (row == 0)
                continue;
            // Problem rows are 1-based and mark keys 0-based; indexing creates the mark when the
            // cell has none yet.
            TableGridModel::CellMark& mark = marks[{row - 1, column}];
            // A cell keeps the smallest severity value among all its problems, while every problem
            // is listed.
            if (mark.problems.empty() || problem.severity < mark.severity)
                mark.severity = problem.severity;
            mark.problems.push_back(problem);
            mark.strings = &strings_;
        }
    }

    const CellTable& table = tables.table(shown);
    // For the table the device uses, spans come from what is actually sent; the other table's
    // spans come from its own rows.
    std::vector<RuleSpan> spans = shown == configuration.usedTable() ? ruleSpans(configuration.sent)
                                                                     : ruleSpans(table, shown);
    std::map<int, QString> descriptions;
    std::map<int, QString> names;
    for (const RuleSpan& span : spans) {
        descriptions[span.row] = ruleDescription(table, shown, span.row);
        names[span.row] = qs(table.at(accessColumnOf(shown, access::kMnemonic), span.row));
    }
    map_->setRules(std::move(spans), std::move(descriptions), std::move(names));
    shown_ = shown;
    // Values belong to the read table only; the write table's map shows none.
    map_->setValues(shown == AccessTableKind::Read ? readValues_ : std::nullopt);
    updateTexts();
}

void AccessAnalysisPanel::setReadValues(std::optional<ProbedBytes> values)
{
    readValues_ = std::move(values);
    // Values arriving while the write table is shown are kept and appear at the next refresh of
    // the read table.
    map_->setValues(shown_ == AccessTableKind::Read ? readValues_ : std::nullopt);
}

void AccessAnalysisPanel::savePictureAs()
{
    // Proposed in the configuration's folder, under its name and the table's.
    const QString table =
        qs(strings_[shown_ == AccessTableKind::Read ? Msg::AccessReadPage : Msg::AccessWritePage]);
    const QString name = pictureName_.isEmpty() ? QString("data map") : pictureName_;
    // With no folder and no name set, the proposal is just "data map - " plus the table's page
    // name and ".png".
    const QString proposed = (pictureFolder_.isEmpty() ? QString() : pictureFolder_ + "/") + name +
                             " - " + table + ".png";
    const QString path =
        QFileDialog::getSaveFileName(this, qs(strings_[Msg::SavePicture]), proposed, "PNG (*.png)");
    // A cancelled dialog returns an empty path, and nothing is saved.
    if (!path.isEmpty())
        map_->savePicture(path,
                          qs(strings_[Msg::DataMapTab]) + " \u2013 " + name + " \u2013 " + table);
}

} // namespace telvan
