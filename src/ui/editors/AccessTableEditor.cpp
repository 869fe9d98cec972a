/*
 * Edits the Modbus read and write access tables in two tabbed grids that share one undo stack,
 * with a find bar above them and an analysis panel below them in a splitter. Each show runs
 * FormShow. FormShow reloads both tables from the access file and reads the DMX direction from the
 * parameter file to pick the one visible tab. It also clears the undo stack and schedules the
 * first analysis. Edits of cell texts restart a short timer, and when it fires refreshAnalysis
 * recomputes problems, map and timing and passes the problem marks back to both models. Probe,
 * simulator, scan and bench windows are built on demand from the current tables and parameters.
 * Hiding the dialog closes all of them except a simulator that is serving. OK checks the tables
 * and writes the file; Cancel asks about unsaved changes.
 */
#include "editors/AccessTableEditor.h"

#include "editors/FindBar.h"

#include "app/ButtonPanel.h"
#include "app/TitlePanel.h"
#include "app/UiText.h"
#include "base/FileIo.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "editors/AccessAnalysisPanel.h"
#include "editors/DataMapView.h"
#include "editors/GridCommands.h"
#include "editors/InsertProfileDialog.h"
#include "editors/ProbeDialog.h"
#include "editors/ProblemsPanel.h"
#include "editors/SaveProfileDialog.h"
#include "editors/TableCsvActions.h"
#include "editors/TableEditing.h"
#include "editors/TableGridModel.h"
#include "editors/TableGridView.h"
#include "exchange/CsvTable.h"
#include "files/ModbusAccessNames.h"
#include "files/ProjectFiles.h"
#include "lang/AddedTexts.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include <set>

namespace telvan {

namespace {

constexpr int kButtonPanelHeight = 40;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 28;
constexpr int kButtonTop = 6;
constexpr int kFirstButtonLeft = 16;
constexpr int kButtonStep = 118;
// OK, Cancel and the four row commands, whose texts are the device's own; Undo and Redo follow.
constexpr std::size_t kTableButtons = 6;
// Edits are analysed once the typing pauses.
constexpr int kAnalysisPauseMs = 150;

} // namespace

AccessTableEditor::AccessTableEditor(DialogContext context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      context_(context), title_(new TitlePanel(qs(context.state.SoftwareCode), this)),
      pages_(new QTabWidget(this))
{
    setObjectName("TFSetAccess");
    setStyleSheet("#AccessTableEditor { background: #F8F7ED; }");
    pages_->setObjectName("PageControl1");
    pages_->setDocumentMode(true);
    readPage_ = new QWidget;
    readPage_->setObjectName("TS_Modbus_Read");
    writePage_ = new QWidget;
    writePage_->setObjectName("TS_Modbus_Write");
    readGrid_ = makeGrid(AccessTableKind::Read, "ACG_Modbus_Read");
    writeGrid_ = makeGrid(AccessTableKind::Write, "ACG_Modbus_Write");
    readModel_ = &readGrid_->gridModel();
    writeModel_ = &writeGrid_->gridModel();
    // Each page holds only its grid, filling the page; the tab texts are set in retranslate.
    for (auto [page, grid] : {std::pair{readPage_, readGrid_}, std::pair{writePage_, writeGrid_}}) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        pages_->addTab(page, QString());
    }

    auto* buttonPanel = new QWidget(this);
    buttonPanel->setObjectName("P_Button");
    buttonPanel->setFixedHeight(kButtonPanelHeight);
    // The order matters: buttons_ is indexed by position. The first kTableButtons take their texts
    // from consecutive messages, and Undo and Redo are buttons_[6] and [7].
    const std::pair<const char*, void (AccessTableEditor::*)()> buttons[] = {
        {"Btn_OK", &AccessTableEditor::saveAndClose},
        {"Btn_Cancel", nullptr},
        {"Btn_DelRow", &AccessTableEditor::askAndDeleteRow},
        {"Btn_InsRow", &AccessTableEditor::insertRowAtCursor},
        {"Btn_CopyRow", &AccessTableEditor::copyRowAtCursor},
        {"Btn_PasteRow", &AccessTableEditor::pasteRowAtCursor},
        {"Btn_Undo", &AccessTableEditor::undo},
        {"Btn_Redo", &AccessTableEditor::redo}};
    for (const auto& [name, handler] : buttons) {
        auto* button = new QPushButton(buttonPanel);
        button->setObjectName(name);
        button->setAutoDefault(false);
        // Buttons are laid out left to right by their index, so the fourth (index 3) starts at 16
        // + 3 × 118 = 370.
        button->setGeometry(kFirstButtonLeft + kButtonStep * static_cast<int>(buttons_.size()),
                            kButtonTop, kButtonWidth, kButtonHeight);
        // Cancel alone has no handler and goes to reject, which asks before dropping changes.
        if (handler)
            connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        else
            connect(button, &QPushButton::clicked, this, &QDialog::reject);
        buttons_.push_back(button);
    }

    // Ctrl+Z, and Ctrl+Y or Ctrl+Shift+Z, undo and redo every change since the dialog opened.
    undoStack_ = new QUndoStack(this);
    // Both models push onto the one stack, so undo follows the order of edits across both tabs.
    for (TableGridModel* model : {readModel_, writeModel_})
        model->setUndoStack(undoStack_);
    connect(undoStack_, &QUndoStack::canUndoChanged, buttons_[6], &QWidget::setEnabled);
    connect(undoStack_, &QUndoStack::canRedoChanged, buttons_[7], &QWidget::setEnabled);
    // Both start disabled; the stack's signals enable them once there is something to undo or
    // redo.
    buttons_[6]->setEnabled(false);
    buttons_[7]->setEnabled(false);

    findBar_ = new FindBar(context_.strings, this);
    connect(findBar_, &FindBar::findNext, this, &AccessTableEditor::findNext);
    // Closing the find bar hands focus back to the grid on the current tab.
    connect(findBar_, &FindBar::closed, this, [this] { activeGrid().setFocus(); });
    addTableEditKeys(*this, *undoStack_, *findBar_, [this] { findNext(); });
    auto* tablesArea = new QWidget(this);
    auto* tablesLayout = new QVBoxLayout(tablesArea);
    tablesLayout->setContentsMargins(0, 0, 0, 0);
    tablesLayout->setSpacing(0);
    tablesLayout->addWidget(findBar_);
    tablesLayout->addWidget(pages_, 1);

    body_ = new QSplitter(Qt::Vertical, this);
    body_->setObjectName("SP_Access");
    analysis_ = new AccessAnalysisPanel(context_.strings, body_);
    body_->addWidget(tablesArea);
    body_->addWidget(analysis_);
    // The tables take 3 parts of any extra height and the analysis 2 parts; the tables can never
    // be collapsed away.
    body_->setStretchFactor(0, 3);
    body_->setStretchFactor(1, 2);
    body_->setCollapsible(0, false);
    analysisPause_ = new QTimer(this);
    analysisPause_->setSingleShot(true);
    analysisPause_->setInterval(kAnalysisPauseMs);
    connect(analysisPause_, &QTimer::timeout, this, &AccessTableEditor::refreshAnalysis);
    for (TableGridModel* model : {readModel_, writeModel_}) {
        // A reset, such as a load or a CSV import, starts the timer. Starting it again while it
        // runs pushes the timeout back, so a burst of changes gives one analysis.
        connect(model, &QAbstractItemModel::modelReset, analysisPause_,
                qOverload<>(&QTimer::start));
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                    // Marks and tool tips come from the analysis; only cell texts ask for one.
                    if (roles != QList<int>{Qt::ToolTipRole})
                        analysisPause_->start();
                });
    }
    // Activating a problem in the list moves the cursor to the cell it is about.
    analysis_->problemsPanel()->onActivate = [this](const Problem& problem) {
        showProblem(problem);
    };
    connect(analysis_->probeButton(), &QPushButton::clicked, this, &AccessTableEditor::openProbe);
    connect(analysis_->simulateButton(), &QPushButton::clicked, this,
            &AccessTableEditor::openSimulator);
    connect(analysis_->scanButton(), &QPushButton::clicked, this, &AccessTableEditor::openScan);
    connect(analysis_->benchButton(), &QPushButton::clicked, this, &AccessTableEditor::openBench);
    // A click on a row of the map puts the cursor in column 1 of that rule on the current tab.
    analysis_->map()->onRowClicked = [this](int row) {
        activeGrid().setCurrentCell(1, row);
        activeGrid().setFocus();
    };
    for (TableGridView* grid : {readGrid_, writeGrid_})
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, grid](const QModelIndex& current) {
                    // Only the grid on the current tab moves the map's highlight. The model row is
                    // turned into a grid row by adding one.
                    if (grid == &activeGrid())
                        analysis_->map()->setHighlightedRow(current.row() + 1);
                });

    stackDialogParts(this, title_, body_, buttonPanel);
    // Taller than the grid alone needed, so that the grid keeps its rows above the analysis.
    resize(1040, 600);
    // Starting heights of the tables area and the analysis, in pixels.
    body_->setSizes({280, 211});
    retranslate();
}

void AccessTableEditor::refreshAnalysis()
{
    // refreshAnalysis can also be called directly, as FormShow does, so a pending timer is stopped
    // to avoid a second run.
    analysisPause_->stop();
    const AccessTableKind shown = activeTable();
    analysis_->refresh(tables(), parameters_, shown);
    // Setting marks sends only ToolTipRole, which the dataChanged handler above ignores, so a
    // refresh does not start the timer again.
    readModel_->setMarks(analysis_->marks(AccessTableKind::Read));
    writeModel_->setMarks(analysis_->marks(AccessTableKind::Write));
    analysis_->map()->setHighlightedRow(activeGrid().currentRow());
}

void AccessTableEditor::showProblem(const Problem& problem)
{
    const bool read = problem.section == access::kReadSection;
    QWidget* page = read ? readPage_ : writePage_;
    // Row 0 points at no rule, so there is no cell to show.
    if (problem.row == 0)
        return;
    // Only one tab is visible at a time. A problem in the hidden table cannot be shown, so the
    // user is told which table it is in.
    if (!pages_->isTabVisible(pages_->indexOf(page))) {
        context_.services.boxes.warning(
            withValues(context_.text(Msg::HiddenTableProblem),
                       {tableHeading(problem.section, context_.strings)}));
        return;
    }
    pages_->setCurrentWidget(page);
    TableGridView& grid = read ? *readGrid_ : *writeGrid_;
    const int column = accessColumnOf(read ? AccessTableKind::Read : AccessTableKind::Write,
                                      problem.attribute.c_str());
    // The problem's grid row becomes a model row. Any column result below 1 selects column 1,
    // never the row number column.
    grid.setCurrentIndex(grid.gridModel().index(problem.row - 1, std::max(column, 1)));
    grid.setFocus();
}

TableGridView* AccessTableEditor::makeGrid(AccessTableKind kind, const char* name)
{
    auto* model =
        new TableGridModel(accessColumns(kind), blankAccessTable(kind), context_.strings, this);
    auto* grid = new TableGridView(*model, this);
    grid->setObjectName(name);
    // Enter moves the cursor as the JumpFieldTables setting says.
    grid->onKeyPress = [this, grid](char16_t& key) {
        moveOnEnter(*grid, key, context_.state.settings.JumpFieldTables);
    };
    grid->onCopy = [this] { copyCells(); };
    grid->onPaste = [this] { pasteCells(); };
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](QPoint position) { showGridMenu(grid, position); });
    // A double click on a header fits the column to its texts when the DoubleClickAutoSize setting
    // allows it.
    grid->onHeaderDoubleClick = [this, grid](int column) {
        fitColumnOnHeaderDoubleClick(*grid, 0, column, context_.state.settings.DoubleClickAutoSize);
    };
    return grid;
}

void AccessTableEditor::retranslate()
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    setWindowTitle(text(Msg::AccessTitle));
    title_->descriptionLabel()->setText(text(Msg::AccessDescription));
    // The six table buttons take consecutive messages: button n shows the nth text after
    // AccessFirstButton and the nth hint after AccessFirstButtonHint.
    for (std::size_t button = 0; button < kTableButtons; ++button) {
        buttons_[button]->setText(text(nthAfter(Msg::AccessFirstButton, static_cast<int>(button))));
        buttons_[button]->setToolTip(
            text(nthAfter(Msg::AccessFirstButtonHint, static_cast<int>(button))));
    }
    buttons_[kTableButtons]->setText(text(Msg::UndoButton));
    // The Undo hint is the platform's key sequence for Undo, while the Redo hint is fixed text.
    buttons_[kTableButtons]->setToolTip(QKeySequence(QKeySequence::Undo).toString());
    buttons_[kTableButtons + 1]->setText(text(Msg::RedoButton));
    buttons_[kTableButtons + 1]->setToolTip("Ctrl+Y");
    findBar_->retranslate();
    pages_->setTabText(pages_->indexOf(readPage_), text(Msg::AccessReadPage));
    pages_->setTabText(pages_->indexOf(writePage_), text(Msg::AccessWritePage));
    readModel_->retranslate();
    writeModel_->retranslate();
    analysis_->retranslate();
}

void AccessTableEditor::showEvent(QShowEvent* event)
{
    // The tables are loaded before the dialog paints, and again on every show.
    FormShow();
    QDialog::showEvent(event);
}

void AccessTableEditor::hideEvent(QHideEvent* event)
{
    // Tool windows opened from this dialog close with it, except a simulator that is serving an
    // outside master, which is only told that the editor closed.
    if (probe_)
        probe_->close();
    if (scan_)
        scan_->close();
    // Slaves an outside master is being tried against keep serving; the window says so.
    if (simulator_ && simulator_->serving())
        simulator_->editorClosed();
    else if (simulator_)
        simulator_->close();
    if (bench_)
        bench_->close();
    QDialog::hideEvent(event);
}

ProbeDialog* AccessTableEditor::openProbe()
{
    // A probe that is still running is brought to the front as it is. An idle one is closed, so
    // the new probe starts from the tables as they stand now.
    if (probe_) {
        if (probe_->running()) {
            probe_->raise();
            probe_->activateWindow();
            return probe_;
        }
        probe_->close();
    }
    // The table is fixed when the probe opens. Its callbacks edit that table even if the user has
    // switched tabs since.
    const AccessTableKind kind = activeTable();
    ProbeSetup setup{.parameters = parameters_,
                     .tables = tables(),
                     .kind = kind,
                     .lastReadArea = probeReadArea_,
                     .endpoint = probeEndpoint_,
                     .simulated = simulator_ ? simulator_->endpoint() : std::nullopt,
                     .projectDir = context_.state.ProjectDir,
                     .dmx = readDmxDefaultsFile(context_.state.DmxDefaultsFile,
                                                dmxChannelCountOf(parGenContentOf(parameters_)))
                                .rows};
    probe_ = new ProbeDialog(context_.strings, context_.services.boxes, std::move(setup), this);
    probe_->setAttribute(Qt::WA_DeleteOnClose);
    probe_->onRuleActivated = [this, kind](int row) {
        TableGridView& grid = kind == AccessTableKind::Read ? *readGrid_ : *writeGrid_;
        grid.setCurrentCell(1, row);
        grid.setFocus();
        activateWindow();
    };
    // The order chosen in the probe's pane, as one edit of the table that can be undone.
    probe_->onUseOrder = [this, kind](int row, bool swap, bool swapWord) {
        TableGridModel& model = kind == AccessTableKind::Read ? *readModel_ : *writeModel_;
        model.beginBulkChange();
        model.setCell(accessColumnOf(kind, access::kSwap), row, swap ? "Y" : "N");
        model.setCell(accessColumnOf(kind, access::kSwapWord), row, swapWord ? "Y" : "N");
        model.endBulkChange();
    };
    // The read bytes are kept for the next probe's setup and shown on the data map.
    probe_->onReadArea = [this](const ProbedBytes& read) {
        probeReadArea_ = read.values;
        analysis_->setReadValues(read);
    };
    // Only a real line is remembered for the next probe; a pass run against the simulated slaves
    // leaves the stored endpoint as it was.
    connect(probe_, &ProbeDialog::passEnded, this, [this] {
        // The simulated slaves are offered while they run; the line to remember is the plant's.
        if (const std::optional<ProbeEndpoint> endpoint = probe_->endpoint();
            endpoint && !probe_->simulatedChoice()->isChecked())
            probeEndpoint_ = *endpoint;
    });
    probe_->show();
    return probe_;
}

SimulatorDialog* AccessTableEditor::openSimulator()
{
    if (!simulator_) {
        // The simulator builds its configuration through this function when it needs one, so it
        // sees the tables as they are at that moment rather than as they were when it opened. A
        // window already open is reused and brought to the front.
        simulator_ = new SimulatorDialog(
            context_.strings, [this] { return configurationOf(parameters_, tables(), {}); }, this);
        simulator_->setAttribute(Qt::WA_DeleteOnClose);
    }
    simulator_->show();
    simulator_->raise();
    simulator_->activateWindow();
    return simulator_;
}

ScanDialog* AccessTableEditor::openScan()
{
    if (!scan_) {
        scan_ = new ScanDialog(
            context_.strings, serialLineOf(parameters_),
            [this] { return configurationOf(parameters_, tables(), {}); }, this);
        scan_->setAttribute(Qt::WA_DeleteOnClose);
        // "Test on the bus..." with the slave's rules selected, on the page that holds them.
        scan_->onSlaveActivated = [this](int slave) {
            // The configuration says which table is in use. The tab is switched to that table so
            // that the probe opens on it, and the probe then selects the slave's rules.
            const Configuration configuration = configurationOf(parameters_, tables(), {});
            const bool read = configuration.usedTable() == AccessTableKind::Read;
            if (read != readPageActive())
                pages_->setCurrentWidget(read ? readPage_ : writePage_);
            if (ProbeDialog* probe = openProbe())
                probe->selectSlave(slave);
        };
    }
    scan_->show();
    scan_->raise();
    scan_->activateWindow();
    return scan_;
}

BenchRunDialog* AccessTableEditor::openBench()
{
    if (!bench_) {
        BenchRunDialog::Setup setup{
            .configuration =
                [this] {
                    // The editors' rules with the channels' defaults and names as saved.
                    const ProjectFiles files = projectFilesIn(context_.state.ProjectDir);
                    // The project's files are read again each time the bench asks for a
                    // configuration, so the defaults and names used are the ones last saved.
                    const DmxDefaultsRead dmx = readDmxDefaultsFile(
                        files.dmxDefaults, readDmxChannelCount(files.parGen).channels);
                    return configurationOf(parameters_, tables(), dmx.rows);
                },
            .servedSlaves = [this] { return simulator_ ? simulator_->endpoint() : std::nullopt; },
            .lastEndpoint = probeEndpoint_,
            .folder = context_.state.ProjectDir,
            .name = context_.state.settings.ProjectName};
        bench_ = new BenchRunDialog(context_.strings, context_.services.boxes,
                                    context_.services.clock, std::move(setup), this);
        bench_->setAttribute(Qt::WA_DeleteOnClose);
    }
    bench_->show();
    bench_->raise();
    bench_->activateWindow();
    return bench_;
}

void AccessTableEditor::FormShow()
{
    // Columns are hidden by layout and by the conversions choice of this session.
    for (const auto& [grid, kind] : {std::pair{readGrid_, AccessTableKind::Read},
                                     std::pair{writeGrid_, AccessTableKind::Write}})
        for (int column = 0; column < static_cast<int>(accessColumns(kind).size()); ++column)
            grid->setColumnHidden(column, isHiddenAccessColumn(kind, column, conversionsShown_));
    // In the read table, Position and StartBit are shown whatever the layout says.
    readGrid_->setColumnHidden(readcol::kPosition, false);
    readGrid_->setColumnHidden(readcol::kStartBit, false);
    analysis_->setPictureName(qpath(context_.state.ProjectDir),
                              qs(context_.state.settings.ProjectName));
    AccessTables read = blankAccessTables();
    // Problems found in the file are reported only at the end, after the tables are in place.
    const AccessFileRead report = readModbusAccessFile(context_.state.ModbusMAccessFile, read);
    // setTable records no undo step, and the stack is cleared below, so the loaded state is the
    // clean state.
    readModel_->setTable(std::move(read.read));
    writeModel_->setTable(std::move(read.write));

    const DmxDirectionRead direction = readDmxDirection(context_.state.ParGenFile);
    // An input direction shows only the Write table, and any other direction shows only the Read
    // table.
    const bool showWrite = direction.input;
    pages_->setTabVisible(pages_->indexOf(readPage_), !showWrite);
    pages_->setTabVisible(pages_->indexOf(writePage_), showWrite);
    pages_->setCurrentWidget(showWrite ? writePage_ : readPage_);
    // Both grids start at the first cell of the first rule.
    for (TableGridView* grid : {readGrid_, writeGrid_})
        grid->setCurrentCell(1, 1);
    // A row copied before this show no longer counts as copied in either table.
    copyInRead_ = false;
    copyInWrite_ = false;
    // Clearing makes the stack clean, so reject does not ask about unsaved changes until the next
    // edit.
    undoStack_->clear();
    parameters_ = direction.parameters;
    // Bytes read by an earlier probe no longer match the reloaded tables, so they are dropped from
    // both the setup and the map.
    probeReadArea_.reset();
    analysis_->setReadValues(std::nullopt);
    // The grids paint first; the problems, the map and the timing follow at once after.
    QTimer::singleShot(0, this, &AccessTableEditor::refreshAnalysis);

    context_.reportLoadProblem(direction.parGen.status, direction.parGen.reason,
                               context_.state.ParGenFile);
    if (!report.errors.empty())
        context_.services.boxes.error(describeAll(report.errors, context_.strings) + "\n\n" +
                                      context_.text(Msg::AccessReadNote));
    if (!report.warnings.empty())
        context_.services.boxes.warning(describeAll(report.warnings, context_.strings));
}

AccessTables AccessTableEditor::tables() const
{
    // Copies of both tables, taken from the models as they are now.
    return {readModel_->table(), writeModel_->table()};
}

bool AccessTableEditor::readPageActive() const
{
    return pages_->currentWidget() == readPage_;
}

AccessTableKind AccessTableEditor::activeTable() const
{
    return readPageActive() ? AccessTableKind::Read : AccessTableKind::Write;
}

TableGridView& AccessTableEditor::activeGrid() const
{
    return readPageActive() ? *readGrid_ : *writeGrid_;
}

int AccessTableEditor::activeRow() const
{
    // With no current cell the row commands act on row 1.
    return std::max(1, activeGrid().currentRow());
}

bool AccessTableEditor::checkTables()
{
    // Only the first problem found is shown; the dialog stays open to fix it.
    if (const std::optional<Problem> problem = firstAccessProblem(tables())) {
        context_.services.boxes.error(describe(*problem, context_.strings));
        return false;
    }
    return true;
}

void AccessTableEditor::saveAndClose()
{
    if (!checkTables())
        return;
    // The dialog closes only once the file is written; a failed write is reported and leaves the
    // dialog open.
    if (context_.reportUnlessSaved(
            writeModbusAccessFile(context_.state.ModbusMAccessFile, tables()),
            context_.state.ModbusMAccessFile))
        accept();
}

void AccessTableEditor::showFind()
{
    findBar_->open();
}

bool AccessTableEditor::findNext()
{
    return findNextInGrid(activeGrid(), *findBar_);
}

void AccessTableEditor::showGridMenu(TableGridView* grid, QPoint position)
{
    // The context menu uses the shared table commands. Its extra entries for profiles and the
    // conversions switch act on the current tab.
    showTableMenu(
        grid, position, context_, *undoStack_,
        {.cut = [grid] { cutGridCells(*grid); },
         .copy = [grid] { copyGridCells(*grid); },
         .paste = [this, grid] { pasteGridCells(*grid, context_); },
         .find = [this] { findBar_->open(); },
         .insertRow = [this] { insertRowAtCursor(); },
         .deleteRow = [this] { askAndDeleteRow(); }},
        "rules.csv", [this](const std::filesystem::path& file) { return exportCsvFile(file); },
        [this](const std::filesystem::path& file) { return importCsvFile(file); },
        [this](QMenu& menu) {
            menu.addAction(qs(context_.text(Msg::InsertProfileAction)), this,
                           [this] { openInsertProfile(); });
            menu.addAction(qs(context_.text(Msg::SaveRowsAsProfileAction)), this,
                           [this] { openSaveProfile(); });
            menu.addSeparator();
            QAction* conversions = menu.addAction(qs(context_.text(Msg::ShowConversions)));
            conversions->setCheckable(true);
            conversions->setChecked(conversionsShown_);
            connect(conversions, &QAction::toggled, this, &AccessTableEditor::setConversionsShown);
        });
}

InsertProfileDialog* AccessTableEditor::openInsertProfile()
{
    // The table kind is captured when the dialog opens, so accepting writes into that table.
    const AccessTableKind kind = activeTable();
    auto* dialog = new InsertProfileDialog(context_, kind, tables(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, kind] {
        const ProfilePlacement& placement = *dialog->placement();
        TableGridModel& model = kind == AccessTableKind::Read ? *readModel_ : *writeModel_;
        const CellTable& placed = placement.tables.table(kind);
        // Only the rows the profile took change: one step of the undo stack.
        model.beginBulkChange();
        // Column 0 holds the row numbers and is skipped. Every cell of the rows between firstRow
        // and lastRow is taken from the placed table.
        for (int row = placement.firstRow; row <= placement.lastRow; ++row)
            for (int column = 1; column < placed.columns(); ++column)
                model.setCell(column, row, placed.at(column, row));
        model.endBulkChange();
        activeGrid().setCurrentCell(1, placement.firstRow);
    });
    dialog->open();
    return dialog;
}

SaveProfileDialog* AccessTableEditor::openSaveProfile()
{
    const AccessTableKind kind = activeTable();
    const CellTable& table = activeGrid().gridModel().table();
    // Only rows holding rules can be saved: a selection over rows 3 to 8 with 5 rules gives rows
    // 3, 4 and 5. The set keeps each row once, however many of its cells are selected, and keeps
    // them in order.
    const int rules = accessRuleCount(table, kind);
    std::set<int> selected;
    for (const QModelIndex& index : activeGrid().selectionModel()->selectedIndexes())
        if (index.row() + 1 <= rules)
            selected.insert(index.row() + 1);
    // With nothing usable selected, the current row is used if it holds a rule.
    if (selected.empty() && activeGrid().currentRow() >= 1 && activeGrid().currentRow() <= rules)
        selected.insert(activeGrid().currentRow());
    if (selected.empty()) {
        context_.services.boxes.error(context_.text(Msg::ProfileNoRules));
        return nullptr;
    }
    auto* dialog = new SaveProfileDialog(context_, kind, table,
                                         std::vector<int>(selected.begin(), selected.end()), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void AccessTableEditor::setConversionsShown(bool shown)
{
    conversionsShown_ = shown;
    // Only conversion columns change; any other column hidden by the layout stays hidden.
    for (const auto& [grid, kind] : {std::pair{readGrid_, AccessTableKind::Read},
                                     std::pair{writeGrid_, AccessTableKind::Write}})
        for (int column = 0; column < static_cast<int>(accessColumns(kind).size()); ++column)
            if (isConversionColumn(kind, column))
                grid->setColumnHidden(column, !shown);
}

bool AccessTableEditor::exportCsvFile(const std::filesystem::path& file)
{
    const AccessTableKind kind = activeTable();
    return context_.reportUnlessSaved(
        writeFileAtomically(file, exportAccessCsv(activeGrid().gridModel().table(), kind)), file);
}

bool AccessTableEditor::importCsvFile(const std::filesystem::path& file)
{
    const AccessTableKind kind = activeTable();
    // The number of rules already present is passed so the question can offer to append or to
    // replace.
    const auto rulesNow =
        static_cast<std::size_t>(accessRuleCount(activeGrid().gridModel().table(), kind));
    const std::optional<ImportDecision> decision =
        askToImport(context_, file, csvTableKind(kind), kAccessRuleRows, rulesNow);
    if (!decision)
        return false;
    TableGridModel& model = activeGrid().gridModel();
    // Either result replaces the whole table as one undo step.
    model.replaceTable(decision->append
                           ? accessTableAppending(model.table(), decision->import, kind)
                           : accessTableFromCsv(decision->import, kind));
    return true;
}

void AccessTableEditor::copyCells()
{
    copyGridCells(activeGrid());
}

void AccessTableEditor::pasteCells()
{
    pasteGridCells(activeGrid(), context_);
}

void AccessTableEditor::undo()
{
    undoStack_->undo();
}

void AccessTableEditor::redo()
{
    undoStack_->redo();
}

void AccessTableEditor::askAndDeleteRow()
{
    const int row = activeRow();
    if (context_.services.boxes.question(context_.text(Msg::DeleteRowQuestion) +
                                         std::to_string(row)))
        deleteGridRow(activeGrid(), row);
}

void AccessTableEditor::insertRowAtCursor()
{
    insertGridRow(activeGrid(), activeRow(), true);
}

void AccessTableEditor::copyRowAtCursor()
{
    copyGridRow(activeGrid(), activeRow(), context_.state.RowClipboard);
    // Records which table the row was copied from. Pasting then tells pasteGridRow whether the
    // copy came from the table it goes into.
    copyInRead_ = readPageActive();
    copyInWrite_ = !readPageActive();
}

void AccessTableEditor::pasteRowAtCursor()
{
    const bool copiedHere = readPageActive() ? copyInRead_ : copyInWrite_;
    pasteGridRow(activeGrid(), activeRow(), copiedHere,
                 {context_.strings, context_.services.boxes, context_.state.RowClipboard});
}

// Cancel, Escape and the window's close button: changes are never thrown away unasked.
void AccessTableEditor::reject()
{
    // Unsaved means the undo stack has moved away from the state set clean at load. The callback
    // offers to save and close instead.
    if (context_.mayCloseWithoutSaving(!undoStack_->isClean(), [this] { saveAndClose(); }))
        QDialog::reject();
}

} // namespace telvan
