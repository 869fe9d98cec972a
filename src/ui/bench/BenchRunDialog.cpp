/*
 * A dialog that runs the converter against a chosen line (simulated slaves, serial or TCP), with
 * DMX from this window or from sACN, and shows its figures while it runs. start reads the
 * configuration, opens the DMX side and asks before any writes. It then launches a worker thread
 * that runs a BenchSession and posts queued calls back to the window for every change the window
 * shows. Command and unblock requests go the other way, through a flag and a list under a mutex,
 * and the worker takes them up in its run callback. Closing asks while a run is live or its
 * figures are unsaved, and a close during a run waits for the worker to end.
 */
#include "bench/BenchRunDialog.h"

#include "analysis/BusTiming.h"
#include "analysis/DataArea.h"
#include "app/UiText.h"
#include "base/FileIo.h"
#include "base/Paths.h"
#include "bench/DmxStrip.h"
#include "bus/BenchSession.h"
#include "bus/EvidenceOf.h"
#include "bus/ProbeReport.h"
#include "editors/DataMapView.h"
#include "editors/ProbeResultsModel.h"
#include "editors/RunButtons.h"
#include "exchange/CsvTable.h"
#include "lang/AddedTexts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <span>

namespace telvan {

namespace {

// Columns of the rule table in display order; kColumns is their count, 13, and sizes the header
// list and the widths array.
enum Column {
    kRow,
    kMnemonic,
    kSlave,
    kRequests,
    kAnswers,
    kTimeouts,
    kExceptions,
    kBadReplies,
    kNoConnection,
    kLast,
    kMean,
    kLongest,
    kState,
    kColumns
};

// Indexes of the two entries that prepare puts in dmxSource_.
enum DmxSource { kThisWindow, kSacn };

// How often the window shows a running converter.
constexpr auto kShowEvery = std::chrono::milliseconds(200);

// Microseconds shown as milliseconds with one decimal: 1234 gives "1.2".
QString msText(double microseconds)
{
    return QString::number(microseconds / 1000.0, 'f', 1);
}

// A share of one as a rounded percentage: 0.456 gives "46 %".
QString percentText(double share)
{
    return QString::number(std::lround(share * 100)) + " %";
}

// No ItemIsEditable flag, so cells can be selected for unblocking but never edited.
QTableWidgetItem* readOnlyCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

BenchRunDialog::BenchRunDialog(const LangStrings& strings, MessageBoxes& boxes, Clock& clock,
                               Setup setup, QWidget* parent)
    : QDialog(parent), strings_(strings), boxes_(boxes), clock_(clock), setup_(std::move(setup)),
      lineChoice_(new LineChoice(strings, this)), lineSettings_(new QLabel(this)),
      dmxSource_(new QComboBox(this)), universe_(new QSpinBox(this)), hostLabel_(new QLabel(this)),
      sacnHost_(new QLineEdit(this)), sendWrites_(new QCheckBox(this)),
      keepEvidence_(new QCheckBox(this)), start_(new QPushButton(this)),
      stop_(new QPushButton(this)), command_(new QPushButton(this)),
      unblock_(new QPushButton(this)), close_(new QPushButton(this)), tabs_(new QTabWidget(this)),
      ruleTable_(new QTableWidget(this)), map_(new DataMapView(strings, this)),
      strip_(new DmxStrip(this)), frames_(new QPlainTextEdit(this)), framesCount_(new QLabel(this)),
      saveText_(new QPushButton(this)), savePcap_(new QPushButton(this)), status_(new QLabel(this)),
      saveFigures_(new QPushButton(this))
{
    setObjectName("TFBench");
    const auto text = [this](Msg id) { return qs(strings_[id]); };
    setWindowTitle(text(Msg::BenchTitle));

    lineChoice_->offerSimulated(QString(), true);
    // No plant on the desk yet: the simulated slaves answer at once.
    lineChoice_->select(setup_.lastEndpoint.tcp()                 ? LineChoice::Kind::Tcp
                        : !setup_.lastEndpoint.serialPort.empty() ? LineChoice::Kind::Serial
                                                                  : LineChoice::Kind::Simulated,
                        setup_.lastEndpoint);

    auto* dmxLabel = new QLabel(text(Msg::BenchDmxLabel), this);
    dmxSource_->setObjectName("CB_Dmx_Source");
    universe_->setObjectName("SE_Universe");
    // The spin box cannot leave the universe range of the sACN code.
    universe_->setRange(e131::kFirstUniverse, e131::kLastUniverse);
    universe_->setValue(1);
    hostLabel_->setText(text(Msg::BenchSacnHost));
    sacnHost_->setObjectName("E_Sacn_Host");
    sacnHost_->setMaximumWidth(180);
    keepEvidence_->setObjectName("CB_Keep_Evidence");
    keepEvidence_->setText(text(Msg::EvidenceKeep));
    // Evidence is kept in the setup's folder, so the choice is offered only when there is one.
    keepEvidence_->setVisible(!setup_.folder.empty());
    sendWrites_->setObjectName("CB_Send_Writes");
    sendWrites_->setText(text(Msg::ProbeSendWrites));

    setUpRunButtons(this, strings_, start_, stop_, close_);
    start_->setDefault(true);
    command_->setObjectName("Btn_Command");
    command_->setText(text(Msg::BenchCommand));
    unblock_->setObjectName("Btn_Unblock");
    unblock_->setText(text(Msg::BenchUnblock));
    saveFigures_->setObjectName("Btn_Save_Figures");
    saveFigures_->setText(text(Msg::BenchSaveFigures));
    // The proposed name joins the setup name, the Rules tab title and a timestamp, as proposedFile
    // builds it.
    connect(saveFigures_, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(
            this, saveFigures_->text(), proposedFile(qs(strings_[Msg::BenchTabRules]), ".csv"),
            "CSV (*.csv);;Text (*.txt)");
        if (!file.isEmpty())
            saveFigures(pathFromUtf8(file.toStdString()));
    });
    // Only Start is the default button; with auto-default on, a focused button could take Enter
    // from it.
    for (QPushButton* button : {command_, unblock_, saveText_, savePcap_, saveFigures_})
        button->setAutoDefault(false);
    connect(command_, &QPushButton::clicked, this, &BenchRunDialog::sendCommand);
    connect(unblock_, &QPushButton::clicked, this, &BenchRunDialog::unblockSelected);

    ruleTable_->setObjectName("SG_Bench_Rules");
    ruleTable_->setColumnCount(kColumns);
    QStringList headers;
    for (const Msg header :
         {Msg::BenchColumnRow, Msg::BenchColumnMnemonic, Msg::BenchColumnSlave,
          Msg::BenchColumnRequests, Msg::BenchColumnAnswers, Msg::BenchColumnTimeouts,
          Msg::BenchColumnExceptions, Msg::BenchColumnBadReplies, Msg::BenchColumnNoConnection,
          Msg::BenchColumnLast, Msg::BenchColumnMean, Msg::BenchColumnLongest,
          Msg::BenchColumnState})
        headers << text(header);
    ruleTable_->setHorizontalHeaderLabels(headers);
    ruleTable_->verticalHeader()->hide();
    ruleTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ruleTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ruleTable_->horizontalHeader()->setStretchLastSection(true);
    // The 0 for State is never used: the loop stops before kState, and the last section stretches.
    // A header 120 pixels wide gets 136 where its width here is 95.
    const int widths[kColumns] = {45, 160, 45, 75, 75, 95, 80, 95, 95, 65, 70, 85, 0};
    // At least as wide as its header, in whatever language that is.
    for (int column = 0; column < kState; ++column)
        ruleTable_->setColumnWidth(
            column, std::max(widths[column],
                             ruleTable_->fontMetrics().horizontalAdvance(headers[column]) + 16));

    auto* mapScroll = new QScrollArea(this);
    mapScroll->setWidget(map_);
    mapScroll->setWidgetResizable(true);
    auto* stripScroll = new QScrollArea(this);
    stripScroll->setObjectName("SB_Dmx_Strip");
    stripScroll->setWidget(strip_);
    // Fader moves reach the exchange only during a run with faders, and only the first channels_
    // levels are sent.
    connect(strip_, &DmxStrip::levelsChanged, this, [this] {
        if (dmx_ && running_ && strip_->faders()) {
            const auto& levels = strip_->levels();
            dmx_->setLevels({levels.begin(), levels.begin() + channels_});
        }
    });

    frames_->setObjectName("M_Frames");
    frames_->setReadOnly(true);
    frames_->setLineWrapMode(QPlainTextEdit::NoWrap);
    frames_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    saveText_->setObjectName("Btn_Save_Text");
    saveText_->setText(text(Msg::BenchSaveText));
    savePcap_->setObjectName("Btn_Save_Pcap");
    savePcap_->setText(text(Msg::BenchSavePcap));
    connect(saveText_, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(
            this, saveText_->text(), proposedFile(qs(strings_[Msg::BenchTabFrames]), ".txt"),
            "Text (*.txt)");
        if (!file.isEmpty())
            saveFramesText(pathFromUtf8(file.toStdString()));
    });
    connect(savePcap_, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(
            this, savePcap_->text(), proposedFile(qs(strings_[Msg::BenchTabFrames]), ".pcap"),
            "pcap (*.pcap)");
        if (!file.isEmpty())
            saveFramesPcap(pathFromUtf8(file.toStdString()));
    });
    auto* framesPage = new QWidget(this);
    auto* framesLayout = new QVBoxLayout(framesPage);
    framesLayout->setContentsMargins(0, 4, 0, 0);
    framesLayout->addWidget(frames_, 1);
    auto* framesButtons = new QHBoxLayout;
    framesButtons->addWidget(framesCount_, 1);
    framesButtons->addWidget(saveText_);
    framesButtons->addWidget(savePcap_);
    framesLayout->addLayout(framesButtons);

    tabs_->setObjectName("PC_Bench");
    tabs_->setDocumentMode(true);
    tabs_->addTab(ruleTable_, text(Msg::BenchTabRules));
    tabs_->addTab(mapScroll, text(Msg::BenchTabMap));
    tabs_->addTab(stripScroll, text(Msg::BenchTabDmx));
    tabs_->addTab(framesPage, text(Msg::BenchTabFrames));
    // The frames text is rebuilt only while its tab is shown, so switching to that tab refreshes
    // it.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { showFrames(); });

    status_->setObjectName("L_Bench_Status");
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setText(text(Msg::BenchIdle));

    auto* where = new QGridLayout;
    // The line settings sit in the third column of the line choice's own grid.
    lineChoice_->grid()->addWidget(lineSettings_, 0, 2);
    where->addWidget(lineChoice_, 0, 0);
    auto* dmxLine = new QHBoxLayout;
    dmxLine->addWidget(dmxLabel);
    dmxLine->addWidget(dmxSource_);
    dmxLine->addWidget(universe_);
    dmxLine->addWidget(hostLabel_);
    dmxLine->addWidget(sacnHost_);
    dmxLine->addStretch(1);
    dmxLine->addWidget(sendWrites_);
    dmxLine->addWidget(keepEvidence_);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {start_, stop_, command_, unblock_})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(saveFigures_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(where);
    layout->addLayout(dmxLine);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    layout->addWidget(tabs_, 1);

    // A change to either choice reshapes the DMX and write controls through followChoices.
    connect(lineChoice_, &LineChoice::choiceChanged, this, &BenchRunDialog::followChoices);
    connect(dmxSource_, &QComboBox::currentIndexChanged, this, &BenchRunDialog::followChoices);
    // Fills the table, map and strip before any run, so the window shows the rules while idle.
    prepare(setup_.configuration());
    setRunning(false);
    resize(1180, 720);
}

BenchRunDialog::~BenchRunDialog()
{
    // Asks the worker to stop; the jthread member then joins it when it is destroyed after this
    // body.
    worker_.request_stop();
}

void BenchRunDialog::prepare(const Configuration& configuration)
{
    const auto text = [this](Msg id) { return qs(strings_[id]); };
    // Runs again at each start, so the per-rule lists are rebuilt from the configuration of that
    // moment.
    rules_.clear();
    converted_.clear();
    rules_ = probeRules(configuration.sent);
    for (const SentRule& sent : configuration.sent)
        converted_.push_back(sent.record.DataFormat != 0 || sent.record.OperationCode != 0);
    dmxOutput_ = configuration.settings.dmxOutput;
    channels_ = configuration.settings.dmxChannels();
    defaults_ = configuration.dmxDefaults;
    const BusTiming timing = estimateBusTiming(configuration);
    modelPassUs_ = timing.passAnsweredUs;
    modelBusLoad_ = timing.busLoad;
    lineSettings_->setText(text(Msg::ProbeLineSettings) +
                           qs(lineSettingsText(configuration.parameters, strings_)));

    // The chosen source survives the rebuild of the list: on the first call currentIndex is -1 and
    // max turns it into 0. Blocking signals stops the clearing from running followChoices halfway.
    const int source = dmxSource_->currentIndex();
    dmxSource_->blockSignals(true);
    dmxSource_->clear();
    // The first entry names what this window supplies: level bars when the configuration outputs
    // DMX, faders when it takes DMX in.
    dmxSource_->addItem(text(dmxOutput_ ? Msg::BenchLevelBars : Msg::BenchFaders));
    dmxSource_->addItem(text(Msg::BenchSacn));
    dmxSource_->setCurrentIndex(std::max(0, source));
    dmxSource_->blockSignals(false);

    ruleTable_->setRowCount(static_cast<int>(rules_.size()));
    for (std::size_t index = 0; index < rules_.size(); ++index) {
        const ProbeRule& rule = rules_[index];
        const int line = static_cast<int>(index);
        ruleTable_->setItem(line, kRow, readOnlyCell(QString::number(rule.row)));
        ruleTable_->setItem(line, kMnemonic, readOnlyCell(qs(rule.mnemonic)));
        ruleTable_->setItem(line, kSlave, readOnlyCell(QString::number(rule.slave)));
        // The figure columns start empty so that showSnapshot always finds an item to update.
        for (int column = kRequests; column < kColumns; ++column)
            ruleTable_->setItem(line, column, readOnlyCell(QString()));
    }

    std::vector<RuleSpan> spans = ruleSpans(configuration.sent);
    std::map<int, QString> descriptions;
    std::map<int, QString> names;
    // Keyed by row, so several rules on one row leave the description and name of the last one.
    for (const ProbeRule& rule : rules_) {
        descriptions[rule.row] = qs(functionText(rule.function, strings_)) + ", " +
                                 text(Msg::BenchColumnSlave) + " " + QString::number(rule.slave);
        names[rule.row] = qs(rule.mnemonic);
    }
    map_->setRules(std::move(spans), std::move(descriptions), std::move(names));
    // No values until the first snapshot of a run arrives.
    map_->setValues(std::nullopt);

    std::vector<QString> mnemonics;
    for (const DmxChannelRow& row : configuration.dmx)
        mnemonics.push_back(qs(row.mnemonic));
    strip_->setMnemonics(std::move(mnemonics));
    strip_->setChannelCount(channels_);
    strip_->setLevels(defaults_);
    followChoices();
}

void BenchRunDialog::followChoices()
{
    const bool sacn = dmxSource_->currentIndex() == kSacn;
    universe_->setVisible(sacn);
    // A host is where an output is sent; an input listens on every address.
    hostLabel_->setVisible(sacn && dmxOutput_);
    sacnHost_->setVisible(sacn && dmxOutput_);
    // Faders are offered only for a DMX input fed from this window; an output or sACN input shows
    // levels instead.
    strip_->setFaders(!dmxOutput_ && !sacn);
    // Writes and commands are offered only for a configuration that takes DMX in.
    sendWrites_->setVisible(!dmxOutput_);
    command_->setVisible(!dmxOutput_);
    // Reapplies the enabled states for the unchanged running state.
    setRunning(running_);
}

void BenchRunDialog::setRunning(bool running)
{
    running_ = running;
    start_->setEnabled(!running);
    stop_->setEnabled(running);
    // Command needs a run and the writes box checked; start sets it again from the write choice
    // the run really uses.
    command_->setEnabled(running && sendWrites_->isChecked());
    unblock_->setEnabled(running);
    lineChoice_->setRunning(running);
    for (QWidget* widget : {static_cast<QWidget*>(dmxSource_), static_cast<QWidget*>(universe_),
                            static_cast<QWidget*>(sacnHost_), static_cast<QWidget*>(sendWrites_),
                            static_cast<QWidget*>(keepEvidence_)})
        widget->setEnabled(!running);
    // A pcap needs the log of a TCP run, because it is written with that run's host and port; text
    // needs only a log, which stays after the run ends.
    savePcap_->setEnabled(tcpRun_ && frameLog_ != nullptr);
    saveText_->setEnabled(frameLog_ != nullptr);
    saveFigures_->setEnabled(snapshot_.has_value());
}

// Ends a run that failed or could not start: the status turns red and bold, runEnded is emitted,
// and the window closes if the user chose to close it in the meantime.
void BenchRunDialog::runFailed(const QString& text)
{
    setRunning(false);
    status_->setStyleSheet("color: #B00000; font-weight: bold;");
    status_->setText(text);
    emit runEnded();
    if (closeWhenDone_)
        close();
}

void BenchRunDialog::start()
{
    // A second Start during a run does nothing.
    if (running_)
        return;
    const Configuration configuration = setup_.configuration();
    if (!configuration.built()) {
        runFailed(
            qs(strings_[Msg::BenchNotBuilt] + describe(*configuration.buildProblem, strings_)));
        return;
    }
    // Refreshes everything from the configuration that will run, in case it changed since the
    // window opened.
    prepare(configuration);
    status_->setStyleSheet(QString());

    // The line.
    std::optional<ProbeEndpoint> endpoint;
    bool ownSlaves = false;
    if (lineChoice_->kind() == LineChoice::Kind::Simulated) {
        // Slaves already served elsewhere are used when setup offers them; otherwise no endpoint
        // goes to the session and ownSlaves is set.
        endpoint = setup_.servedSlaves ? setup_.servedSlaves() : std::nullopt;
        ownSlaves = !endpoint;
    } else {
        endpoint = lineChoice_->endpoint();
        if (!endpoint) {
            runFailed(lineChoice_->problem());
            return;
        }
    }

    // The DMX.
    auto dmx = std::make_shared<DmxExchange>(clock_);
    if (dmxSource_->currentIndex() == kSacn) {
        std::string failure;
        const auto universe = static_cast<std::uint16_t>(universe_->value());
        // An output sends to the typed host, trimmed of spaces; an input only listens on the
        // universe. Either open puts its reason in failure.
        const bool opened =
            dmxOutput_
                ? static_cast<bool>(dmx->sender = SacnSender::open(
                                        universe, toStd(sacnHost_->text().trimmed()), 0, failure))
                : static_cast<bool>(dmx->receiver = SacnReceiver::open(universe, 0, failure));
        if (!opened) {
            runFailed(qs(strings_[Msg::BenchSacnFailed] + failure));
            return;
        }
    } else if (!dmxOutput_) {
        // Neither sACN nor an output: the levels come from this window's faders.
        dmx->useFaders();
    }

    // Writes go out only when asked for, and after a question naming the slaves.
    const bool sendWrites = !dmxOutput_ && sendWrites_->isChecked();
    if (sendWrites) {
        const WritePlan plan = writePlan(rules_);
        // No question is asked when the plan holds no write request.
        const bool confirmed =
            plan.requests == 0 || boxes_.question(writeQuestionText(plan, strings_));
        // The window comes back to the front after the question box, whatever the answer.
        raise();
        activateWindow();
        if (!confirmed)
            return;
    }

    // From here the run is committed: the new log and the cleared requests belong to it alone.
    dmx_ = dmx;
    frameLog_ = std::make_shared<FrameLog>(strings_);
    commandAsked_ = false;
    {
        // The worker's run callback reads and clears this list under the same lock.
        const std::lock_guard lock(unblockMutex_);
        unblockAsked_.clear();
    }
    tcpRun_ = ownSlaves || endpoint->tcp();
    runEndpoint_ = ownSlaves ? ProbeEndpoint{.host = "127.0.0.1"} : *endpoint;
    snapshot_.reset();
    frames_->clear();
    setRunning(true);
    // setRunning looked only at the checkbox, but writes also need a configuration that takes DMX
    // in.
    command_->setEnabled(sendWrites);

    // Where the run is kept as evidence when asked, read now on the window's thread.
    const std::filesystem::path keepIn =
        keepEvidence_->isChecked() ? setup_.folder : std::filesystem::path();
    const double modelPassUs = modelPassUs_;
    // The worker gets copies of the configuration, the choices and the texts, and never reads the
    // widgets.
    worker_ = std::jthread([this, configuration, where = ownSlaves ? std::nullopt : endpoint,
                            sendWrites, dmx, log = frameLog_, keepIn, modelPassUs,
                            words = strings_](std::stop_token stop) {
        // Queues a call onto the window's thread; the worker changes widgets and members such as
        // runEndpoint_ only through post.
        const auto post = [this](auto call) {
            QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
        };
        try {
            BenchSession session(configuration, sendWrites, clock_, dmx);
            if (const std::optional<std::string> failure =
                    session.open(where, strings_, log->tap())) {
                post([this, text = *failure] { runFailed(qs(text)); });
                return;
            }
            if (session.simulated())
                post([this, line = session.endpoint()] { runEndpoint_ = line; });
            const ConverterRun& converter = session.converter();
            const auto started = clock_.now();
            auto shown = started;
            // Built on the worker thread from the converter's figures at the moment of the call.
            const auto snapshot = [&] {
                BenchSnapshot taken;
                taken.elapsedMs =
                    std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - started)
                        .count();
                taken.stats = converter.stats();
                taken.dmx = converter.dmx();
                taken.area.values = converter.area();
                // An output marks only the bytes the converter has filled; an input marks every
                // DMX channel, so the map shows all of them.
                if (converter.dmxOutput()) {
                    taken.area.filled = converter.filled();
                } else {
                    for (int byte = 0; byte < configuration.settings.dmxChannels(); ++byte)
                        taken.area.filled.set(static_cast<std::size_t>(byte));
                }
                taken.passUs = converter.passUs();
                taken.busLoad = converter.busLoad();
                taken.sacnConflict = dmx->sacnConflict();
                taken.lineLostSince = converter.lineLostSince();
                return taken;
            };
            // The port and the slaves are free again before the window hears that the run ended.
            session.run(
                stop, [] {},
                [&] {
                    // exchange takes the request and clears it in one step, so one click sends one
                    // command.
                    if (commandAsked_.exchange(false))
                        session.converter().command();
                    {
                        const std::lock_guard lock(unblockMutex_);
                        // The indexes are the table rows chosen by unblockSelected.
                        for (const std::size_t index : unblockAsked_)
                            session.converter().unblock(index);
                        unblockAsked_.clear();
                    }
                    const auto now = clock_.now();
                    // The window is updated at most once every kShowEvery, 200 ms, however often
                    // this callback runs.
                    if (now - shown >= kShowEvery) {
                        shown = now;
                        post([this, taken = snapshot()] { showSnapshot(taken); });
                    }
                });
            std::optional<QString> kept;
            // keepIn is empty when evidence was not asked for or the setup has no folder.
            if (!keepIn.empty()) {
                const EvidenceWrite written = telvan::keepEvidence(
                    keepIn,
                    runEvidence(configurationNamed(keepIn, configuration), session.converter(),
                                modelPassUs,
                                evidenceLine(session.endpoint(), session.simulated(),
                                             configuration.parameters, words),
                                words),
                    clock_.wallNow());
                // The status line names the kept file, or gives the write failure in its place.
                kept = qs(withValues(
                    words[written.file ? Msg::EvidenceKept : Msg::EvidenceNotKept],
                    {written.file ? pathToUtf8(written.file->filename()) : written.failure}));
            }
            // One last snapshot after the run, so the figures shown are the final ones.
            post([this, taken = snapshot(), kept] {
                showSnapshot(taken);
                setRunning(false);
                if (kept)
                    status_->setText(status_->text() + "\n" + *kept);
                emit runEnded();
                if (closeWhenDone_)
                    close();
            });
        } catch (const std::exception& error) {
            // Any exception from the session reaches the window as a failed run.
            post([this, what = std::string(error.what())] { runFailed(qs(what)); });
        }
    });
}

void BenchRunDialog::stop()
{
    // The stop token tells session.run to end; the window hears of it through the worker's final
    // post.
    worker_.request_stop();
}

void BenchRunDialog::sendCommand()
{
    // The worker's run callback picks this up and clears it.
    commandAsked_ = true;
}

void BenchRunDialog::unblockSelected()
{
    std::vector<std::size_t> chosen;
    for (const QModelIndex& index : ruleTable_->selectionModel()->selectedRows())
        chosen.push_back(static_cast<std::size_t>(index.row()));
    // With no row selected, every rule that the last snapshot shows as blocked is asked for.
    if (chosen.empty() && snapshot_)
        for (std::size_t index = 0; index < snapshot_->stats.size(); ++index)
            if (snapshot_->stats[index].blocked)
                chosen.push_back(index);
    const std::lock_guard lock(unblockMutex_);
    // Appended, not replaced, so every request made before the worker's next callback reaches it.
    unblockAsked_.insert(unblockAsked_.end(), chosen.begin(), chosen.end());
}

// What the status says below the figures: why write rules are not sent, since when the line is
// lost, and two sACN sources at one priority.
QString BenchRunDialog::notesOf(const BenchSnapshot& snapshot) const
{
    QString notes;
    // remove('&') drops the shortcut marker, so the note names the checkbox as it reads on screen.
    if (!dmxOutput_ && !sendWrites_->isChecked())
        notes += "\n" + qs(withValues(strings_[Msg::BenchWritesNotSent],
                                      {toStd(sendWrites_->text().remove('&'))}));
    // The time of loss is shown in local time as hours, minutes and seconds.
    if (snapshot.lineLostSince)
        notes +=
            "\n" +
            qs(withValues(strings_[Msg::BenchLineLostSince],
                          {toStd(QDateTime::fromSecsSinceEpoch(
                                     std::chrono::system_clock::to_time_t(*snapshot.lineLostSince))
                                     .toString("HH:mm:ss"))}));
    if (snapshot.sacnConflict)
        notes += "\n" + qs(withValues(strings_[Msg::SacnTwoSources],
                                      {snapshot.sacnConflict->kept, snapshot.sacnConflict->other,
                                       std::to_string(snapshot.sacnConflict->priority)}));
    return notes;
}

void BenchRunDialog::showSnapshot(const BenchSnapshot& snapshot)
{
    snapshot_ = snapshot;
    // A window the user chose to close has nothing left to ask.
    figuresSaved_ = closeWhenDone_;
    saveFigures_->setEnabled(true);
    // The snapshot and the table may differ in length; only the rows both have are updated.
    const std::size_t shown = std::min(snapshot.stats.size(), rules_.size());
    const auto [total, blocked] = runTotals(std::span(snapshot.stats).first(shown));
    for (std::size_t index = 0; index < shown; ++index) {
        const RunRuleStats& stats = snapshot.stats[index];
        const int line = static_cast<int>(index);
        // Writes a cell only when its text changes, which avoids needless updates every 200 ms.
        const auto set = [&](int column, const QString& text) {
            if (QTableWidgetItem* item = ruleTable_->item(line, column);
                item && item->text() != text)
                item->setText(text);
        };
        set(kRequests, QString::number(stats.requests));
        set(kAnswers, QString::number(stats.answers));
        set(kTimeouts, QString::number(stats.timeouts));
        set(kExceptions, QString::number(stats.exceptions));
        set(kBadReplies, QString::number(stats.badReplies));
        set(kNoConnection, QString::number(stats.noConnection));
        set(kLast, stats.answers ? msText(static_cast<double>(stats.lastUs)) : QString());
        set(kMean, stats.answers ? msText(stats.meanUs()) : QString());
        set(kLongest, stats.answers ? msText(static_cast<double>(stats.maxUs)) : QString());
        const ProbeRule& rule = rules_[index];
        // Blocked wins over everything else; a write rule whose writes are not sent is only shown.
        QString state =
            qs(strings_[stats.blocked                               ? Msg::BenchBlocked
                        : rule.write() && !sendWrites_->isChecked() ? Msg::BenchShownOnly
                                                                    : Msg::BenchRunning]);
        if (index < converted_.size() && converted_[index])
            state += "; " + qs(strings_[Msg::BenchConverted]);
        set(kState, state);
        // Blocked rules get the bad-reply colour, rules with unanswered requests the timeout
        // colour, answered rules the answered colour, and rules never asked no colour.
        const QColor colour = stats.blocked                    ? statusColour(ProbeStatus::BadReply)
                              : stats.requests > stats.answers ? statusColour(ProbeStatus::TimedOut)
                              : stats.answers > 0              ? statusColour(ProbeStatus::Answered)
                                                               : QColor();
        if (QTableWidgetItem* item = ruleTable_->item(line, kState))
            item->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
    }
    status_->setText(
        qs(withValues(
            strings_[Msg::BenchStatus],
            {std::to_string(snapshot.elapsedMs / 1000),
             // Until every rule that runs has had its first request, no pass has been measured.
             snapshot.passUs > 0 ? toStd(msText(static_cast<double>(snapshot.passUs))) + " ms"
                                 : "–",
             toStd(msText(modelPassUs_)) + " ms", toStd(percentText(snapshot.busLoad)),
             toStd(percentText(modelBusLoad_)), std::to_string(total.requests),
             std::to_string(total.answers), std::to_string(blocked)})) +
        notesOf(snapshot));
    map_->setValues(snapshot.area);
    // Faders are the technician's; everything else shows what the converter holds.
    if (!strip_->faders())
        strip_->setLevels(snapshot.dmx);
    showFrames();
    emit snapshotShown();
}

void BenchRunDialog::showFrames()
{
    // Tab 3 is the frames page, the fourth tab added in the constructor.
    if (!frameLog_ || tabs_->currentIndex() != 3)
        return;
    const FrameLog::Kept kept = frameLog_->kept();
    frames_->setPlainText(qs(frameLogText(kept.frames)));
    // Scrolls to the newest frame at the end.
    frames_->verticalScrollBar()->setValue(frames_->verticalScrollBar()->maximum());
    framesCount_->setText(
        qs(withValues(strings_[Msg::BenchFramesKept],
                      {std::to_string(kept.frames.size()), std::to_string(kept.total),
                       std::to_string(frameLog_->capacity())})));
}

bool BenchRunDialog::saveFramesText(const std::filesystem::path& file)
{
    if (!frameLog_)
        return false;
    // Written atomically; a failure shows its reason together with the file name.
    const SaveResult saved = writeFileAtomically(file, frameLogText(frameLog_->frames()));
    if (!saved)
        boxes_.error(withFileName(saveProblemText(saved, strings_), pathToUtf8(file)));
    return saved;
}

bool BenchRunDialog::saveFramesPcap(const std::filesystem::path& file)
{
    // A pcap needs a TCP run, because it is laid out with that run's host and port.
    if (!frameLog_ || !tcpRun_)
        return false;
    const SaveResult saved =
        writeFileAtomically(file, modbusTcpPcap(frameLog_->frames(), runEndpoint_.host,
                                                static_cast<std::uint16_t>(runEndpoint_.tcpPort)));
    if (!saved)
        boxes_.error(withFileName(saveProblemText(saved, strings_), pathToUtf8(file)));
    return saved;
}

QString BenchRunDialog::proposedFile(const QString& what, const QString& extension) const
{
    const QString name = setup_.name.empty() ? what : qs(setup_.name) + " " + what;
    const QString file =
        name + " " + QDateTime::currentDateTime().toString("yyyy-MM-dd HHmmss") + extension;
    // The time has no colons, which Windows forbids in file names; with a folder, the name is
    // proposed inside it.
    return setup_.folder.empty() ? file : qpath(setup_.folder / pathFromUtf8(toStd(file)));
}

bool BenchRunDialog::saveFigures(const std::filesystem::path& file)
{
    // The first row holds the column headers as shown, in the window's language.
    std::vector<std::vector<std::string>> rows(1);
    for (int column = 0; column < ruleTable_->columnCount(); ++column)
        rows[0].push_back(toStd(ruleTable_->horizontalHeaderItem(column)->text()));
    for (int line = 0; line < ruleTable_->rowCount(); ++line) {
        rows.emplace_back();
        for (int column = 0; column < ruleTable_->columnCount(); ++column) {
            const QTableWidgetItem* item = ruleTable_->item(line, column);
            rows.back().push_back(item ? toStd(item->text()) : std::string());
        }
    }
    std::string content;
    // Any extension other than .csv, .txt included, gives the text form: a header, the status,
    // then tab-separated rows.
    if (file.extension() == ".csv") {
        content = csvDocument(rows);
    } else {
        content =
            withValues(strings_[Msg::BenchFiguresHeader],
                       {setup_.name,
                        toStd(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"))}) +
            "\n" + toStd(status_->text()) + "\n\n" + toTabSeparated(rows);
    }
    const SaveResult saved = writeFileAtomically(file, content);
    if (!saved)
        boxes_.error(withFileName(saveProblemText(saved, strings_), pathToUtf8(file)));
    // Once the figures are saved they stay saved, until the next snapshot resets the flag.
    figuresSaved_ = figuresSaved_ || static_cast<bool>(saved);
    return saved;
}

// A window that holds a run, or the figures of one not saved, asks before it goes.
void BenchRunDialog::closeEvent(QCloseEvent* event)
{
    // Closes without asking only when idle with the figures saved.
    if (!running_ && figuresSaved_) {
        QDialog::closeEvent(event);
        return;
    }
    // The question and its discard and keep-editing buttons use texts for a running or a finished
    // run.
    const UnsavedChoice choice =
        boxes_.unsavedChanges(strings_[running_ ? Msg::BenchCloseRunning : Msg::BenchCloseResults],
                              toStd(saveFigures_->text()),
                              strings_[running_ ? Msg::BenchStopAndClose : Msg::BenchCloseAnyway],
                              strings_[running_ ? Msg::BenchKeepRunning : Msg::BenchKeepOpen]);
    if (choice == UnsavedChoice::KeepEditing) {
        event->ignore();
        return;
    }
    if (choice == UnsavedChoice::Save) {
        const QString file = QFileDialog::getSaveFileName(
            this, saveFigures_->text(), proposedFile(qs(strings_[Msg::BenchTabRules]), ".csv"),
            "CSV (*.csv);;Text (*.txt)");
        // A cancelled file dialog or a failed save keeps the window open.
        if (file.isEmpty() || !saveFigures(pathFromUtf8(file.toStdString()))) {
            event->ignore();
            return;
        }
    }
    // Nothing is asked again when the worker's final post closes the window.
    figuresSaved_ = true;
    if (running_) {
        // The run ends before its next request and releases the port; the window closes then.
        closeWhenDone_ = true;
        stop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape and Close ask as the window's close button does.
void BenchRunDialog::reject()
{
    // Goes through close so that closeEvent asks; only an idle window with saved figures rejects
    // at once.
    if (running_ || !figuresSaved_) {
        close();
        return;
    }
    QDialog::reject();
}

} // namespace telvan
