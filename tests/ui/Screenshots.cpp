// Saves a PNG of every window, as a user sees it, into the folder given as the argument.
#include "app/ImportPreviewDialog.h"
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "editors/AccessAnalysisPanel.h"
#include "editors/AccessTableEditor.h"
#include "editors/CommunicationEditor.h"
#include "editors/DataMapView.h"
#include "editors/DmxDefaultsEditor.h"
#include "editors/InsertProfileDialog.h"
#include "editors/SaveProfileDialog.h"
#include "editors/TableGridModel.h"
#include "editors/TableGridView.h"
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessFile.h"
#include "image/DeviceImages.h"
#include "lang/AddedTexts.h"
#include "options/AboutDialog.h"
#include "options/OptionsDialog.h"
#include "project/NewConfigurationDialog.h"
#include "project/NewFromDialog.h"
#include "project/OpenConfigurationDialog.h"
#include "site/SiteDialog.h"
#include "update/HistoryDialog.h"
#include "update/UpdateArchive.h"
#include "update/UpdateDialog.h"

#include "ModbusTestSlave.h"
#include "TempDir.h"
#include "TestServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <array>
#include <iostream>

namespace {

// Shows the window and processes pending events so that layout and painting are done before
// grab(). Each written path goes to standard output and each failure to standard error, and a
// failure does not stop the run.
void save(QWidget& window, const QString& folder, const QString& name)
{
    window.show();
    QApplication::processEvents();
    const QString file = QDir(folder).filePath(name + ".png");
    if (!window.grab().save(file))
        std::cerr << "cannot write " << file.toStdString() << '\n';
    else
        std::cout << file.toStdString() << '\n';
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Without an argument the pictures go to screenshots under the working folder; mkpath also
    // creates any missing parent folders.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("screenshots");
    QDir().mkpath(folder);

    // appDir acts as the program's data folder: projects, languages, profiles and the settings
    // file are written into it before the windows are built on it.
    telvan::test::TempDir appDir;
    // env supplies a manual clock, scripted message boxes and scripted echo answers; later steps
    // switch the clock or the echo script where a picture needs them.
    telvan::test::TestServices env;
    const std::string project = "Theatre Hall A";
    // Three project folders give the open dialog and the site list several entries, one of them
    // with a long name containing punctuation.
    for (const char* name : {"Theatre Hall A", "Studio 2", "Warehouse - Zone 14 (north)"})
        std::filesystem::create_directories(appDir / "PROJECTS" / name / "bin");
    // The language files that ship, as a fresh install offers them.
    std::filesystem::copy(std::filesystem::path(TELVAN_SOURCE_DIR) / "data" / "LANGUAGE",
                          appDir / "LANGUAGE", std::filesystem::copy_options::recursive);
    std::filesystem::copy(std::filesystem::path(TELVAN_SOURCE_DIR) / "data" / "PROFILES",
                          appDir / telvan::kShippedProfilesFolder,
                          std::filesystem::copy_options::recursive);
    telvan::Settings settings;
    settings.ProjectName = project;
    // The settings name Theatre Hall A as the current project, so the files written below belong
    // to the configuration the windows show.
    telvan::writeSettingsFile(appDir / "Telvan.xml", settings);
    // 512 channel rows, of which only the first four get a value and a mnemonic: row * 60 + 15
    // gives 15, 75, 135 and 195.
    std::vector<telvan::DmxChannelRow> rows(512);
    const char* mnemonics[] = {"Dimmer house left", "Dimmer house right", "Spot 1 pan",
                               "Spot 1 tilt"};
    for (std::size_t row = 0; row < 4; ++row)
        rows[row] = {std::to_string(row * 60 + 15), mnemonics[row]};
    telvan::writeDmxDefaultsFile(appDir / "PROJECTS" / project / "DMX_Default_Values.xml", rows);

    telvan::AccessTables access = telvan::blankAccessTables();
    const char* readTypes[] = {"Holding Register", "Coil Status", "Input Register", "Input Status"};
    for (int row = 1; row <= 512; ++row) {
        const std::string n = std::to_string(row);
        // readTypes[row % 4] cycles through the types: row 1 is Coil Status, row 2 Input Register,
        // row 3 Input Status and row 4 Holding Register.
        const std::string type = readTypes[row % 4];
        // Bit types are given 16 points and a start bit of 0; registers are given 2 points and an
        // empty bit cell.
        const bool bits = type == "Coil Status" || type == "Input Status";
        // Rules side by side in the data area, one of them (row 5) overlapping its neighbour.
        const std::vector<std::string> read = {row % 7 && row <= 370 ? "Y" : "N",
                                               std::to_string(row % 32 + 1),
                                               type,
                                               std::to_string(40000 + row),
                                               bits ? "16" : "2",
                                               "1000",
                                               "3",
                                               row == 5 ? "17" : std::to_string(row * 4),
                                               bits ? "0" : "",
                                               row % 3 ? "N" : "Y",
                                               "N",
                                               "",
                                               "Zone " + n +
                                                   (bits ? " status bits" : " temperature")};
        // Odd rows write a Holding Register with an empty bit cell and even rows a Coil Status
        // with bit 0; the eighth cell is Y on every fifth row.
        const std::vector<std::string> write = {"Y",
                                                std::to_string(row % 32 + 1),
                                                row % 2 ? "Holding Register" : "Coil Status",
                                                std::to_string(row),
                                                "1",
                                                "0",
                                                "Y",
                                                row % 5 ? "N" : "Y",
                                                "0",
                                                std::to_string(row),
                                                row % 2 ? "" : "0",
                                                "N",
                                                "N",
                                                "Dimmer channel " + n};
        // Cells are set from column 1 in vector order, so each vector must follow its table's
        // column order. In the read table, rows 7, 14 and so on, and every row past 370, are
        // disabled; row % 32 + 1 spreads the slaves over 1 to 32.
        for (std::size_t column = 0; column < read.size(); ++column)
            access.read.set(static_cast<int>(column) + 1, row, read[column]);
        for (std::size_t column = 0; column < write.size(); ++column)
            access.write.set(static_cast<int>(column) + 1, row, write[column]);
    }
    telvan::writeModbusAccessFile(appDir / "PROJECTS" / project / "ModbusM_SetAccess.xml", access);

    // Beside the shipped languages, two a user added: one with its flag, one without.
    telvan::test::writeFile(appDir / "LANGUAGE" / "Nederlands.lng", "//VERSION 1.0\n");
    telvan::test::writeFile(appDir / "LANGUAGE" / "Polski.lng", "//VERSION 1.0\n");
    // The flag is drawn as three 11-pixel bands starting at y 8, 19 and 30. It is saved only
    // beside Nederlands.lng, so Polski.lng has no flag.
    QImage flag(48, 48, QImage::Format_RGB32);
    flag.fill(QColor(239, 239, 239));
    QPainter painter(&flag);
    const QColor dutch[] = {QColor(174, 28, 40), QColor(255, 255, 255), QColor(33, 70, 139)};
    for (int band = 0; band < 3; ++band)
        painter.fillRect(0, 8 + band * 11, 48, 11, dutch[band]);
    painter.end();
    flag.save(QString::fromStdString((appDir / "LANGUAGE" / "Nederlands.bmp").string()), "BMP");

    // The windows are built only after the data folder is filled.
    telvan::ProgramWindows windows(appDir.path(), env.services());
    save(windows.mainWindow(), folder, "main-window");
    windows.newConfigurationDialog().show();
    windows.newConfigurationDialog().findChild<QLineEdit*>("E_New_Proj")->setText("Concert Hall");
    save(windows.newConfigurationDialog(), folder, "new-configuration");
    windows.newConfigurationDialog().hide();
    save(windows.openConfigurationDialog(), folder, "open-configuration");
    windows.openConfigurationDialog().hide();
    save(windows.communicationEditor(), folder, "communication");
    // The click folds that section; the second click below unfolds it again before the problems
    // are entered.
    windows.communicationEditor().findChild<QToolButton*>("CP_Modbus_Master_Header")->click();
    save(windows.communicationEditor(), folder, "communication-folded");
    windows.communicationEditor().findChild<QToolButton*>("CP_Modbus_Master_Header")->click();
    // A channel count of 10 and a time-out of "x" are typed in so that the editor shows its
    // problem markings.
    windows.communicationEditor().findChild<QLineEdit*>("E_DMX_ChannelNum")->setText("10");
    windows.communicationEditor().findChild<QLineEdit*>("E_ModbusMaster_TimeOut")->setText("x");
    // An address the device would take otherwise, a mask that is not contiguous.
    windows.communicationEditor().findChild<QLineEdit*>("E_Ethernet_IP4")->setText("300");
    windows.communicationEditor().findChild<QLineEdit*>("E_Ethernet_SM2")->setText("0");
    windows.communicationEditor().findChild<QLineEdit*>("E_Ethernet_SM3")->setText("255");
    save(windows.communicationEditor(), folder, "communication-problems");
    windows.communicationEditor().hide();
    save(windows.dmxDefaultsEditor(), folder, "dmx-default-values");
    telvan::TableGridModel& dmx = windows.dmxDefaultsEditor().grid()->gridModel();
    // Row 5, column 1 gets 300, above the DMX level range of 0 to 255.
    dmx.setData(dmx.index(5, 1), "300", Qt::EditRole);
    save(windows.dmxDefaultsEditor(), folder, "dmx-default-values-problem");
    // A 700-pixel column makes the grid wider than the window, so the horizontal bar gets a range.
    // processEvents lets that range update before its maximum is read.
    windows.dmxDefaultsEditor().grid()->setColumnWidth(2, 700);
    QApplication::processEvents();
    windows.dmxDefaultsEditor().grid()->horizontalScrollBar()->setValue(
        windows.dmxDefaultsEditor().grid()->horizontalScrollBar()->maximum());
    windows.dmxDefaultsEditor().grid()->verticalScrollBar()->setValue(22 * 200);
    save(windows.dmxDefaultsEditor(), folder, "dmx-default-values-scrolled");
    windows.dmxDefaultsEditor().hide();
    save(windows.accessTableEditor(), folder, "access-read");
    // Pictures at this size carry 1280x800 in their names, so they can be told from those at the
    // default size.
    windows.accessTableEditor().resize(1280, 800);
    save(windows.accessTableEditor(), folder, "access-read-1280x800");
    windows.accessTableEditor().analysis().tabs()->setCurrentIndex(1);
    save(windows.accessTableEditor(), folder, "access-map-1280x800");
    // "Zone 7" first matches row 7, whose mnemonic is "Zone 7 status bits" because 7 % 4 = 3 picks
    // Input Status.
    windows.accessTableEditor().showFind();
    windows.accessTableEditor().findChild<QLineEdit*>("E_Find")->setText("Zone 7");
    windows.accessTableEditor().findNext();
    save(windows.accessTableEditor(), folder, "access-find-1280x800");
    windows.accessTableEditor().setConversionsShown(true);
    // Scrolling to three columns past kFloatConv brings the conversion columns into view once they
    // are shown.
    windows.accessTableEditor().readGrid().scrollTo(
        windows.accessTableEditor().readGrid().gridModel().index(0,
                                                                 telvan::readcol::kFloatConv + 3));
    save(windows.accessTableEditor(), folder, "access-conversions-1280x800");
    windows.accessTableEditor().setConversionsShown(false);
    // An import from a spreadsheet: the report the user confirms, and the editor after it.
    telvan::test::writeFile(appDir / "plan.csv",
                            "Slave_ID;Type;Address;NPoint;PollTime;MaxError;Position;Bit;Mnemonic;"
                            "Colour\r\n"
                            "1;Holding Register;40001;2;500;3;0;0;Stage left dimmer;red\r\n"
                            "2;HOLDING REGISTER;40001;2;500;3;4;0;Stage right dimmer;blue\r\n"
                            "3;Coil Status;1;8;1000;3;8;0;Smoke machine;\r\n");
    // The scripted Replace answers the preview. importPreview keeps the preview, which is drawn
    // again below as a real dialog because the scripted box shows nothing.
    env.boxes.importAnswers = {telvan::ImportChoice::Replace};
    windows.accessTableEditor().importCsvFile(appDir / "plan.csv");
    windows.accessTableEditor().analysis().tabs()->setCurrentIndex(0);
    {
        telvan::ImportPreviewDialog preview(env.boxes.previews.back(), nullptr);
        save(preview, folder, "import-preview");
    }
    // The second file holds an address of -4. No answer is scripted for it, so importPreview
    // returns Cancel and the grid keeps the first import.
    telvan::test::writeFile(appDir / "refused.csv", "Slave_ID;Type;Address;NPoint\r\n"
                                                    "1;Holding Register;40001;2\r\n"
                                                    "2;Coil Status;-4;8\r\n");
    windows.accessTableEditor().importCsvFile(appDir / "refused.csv");
    {
        telvan::ImportPreviewDialog preview(env.boxes.previews.back(), nullptr);
        save(preview, folder, "import-preview-refused");
    }
    // The analysis is refreshed by hand after the imports, before the editor is pictured.
    windows.accessTableEditor().refreshAnalysis();
    save(windows.accessTableEditor(), folder, "access-after-import-1280x800");
    windows.accessTableEditor().analysis().tabs()->setCurrentIndex(0);

    // A slave profile dropped after the imported rules, then two rules kept as a profile.
    {
        telvan::InsertProfileDialog* insert = windows.accessTableEditor().openInsertProfile();
        // The first profile in the list is chosen, and slave 4 is given for the rules it inserts.
        insert->profiles()->setCurrentRow(0);
        insert->slaveId()->setText("4");
        save(*insert, folder, "insert-profile");
        insert->insert();
        windows.accessTableEditor().refreshAnalysis();
        save(windows.accessTableEditor(), folder, "access-profile-inserted-1280x800");
        telvan::TableGridView& grid = windows.accessTableEditor().readGrid();
        // Rows 0 and 1 are selected whole for the save-profile dialog; reject() closes it without
        // keeping anything.
        grid.selectionModel()->select(
            QItemSelection(grid.gridModel().index(0, 1), grid.gridModel().index(1, 1)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        telvan::SaveProfileDialog* keep = windows.accessTableEditor().openSaveProfile();
        keep->name()->setText("Stage dimmer pack");
        keep->model()->setText("Dimmer pack, two channels, holding registers");
        save(*keep, folder, "save-profile");
        keep->reject();
    }

    // A probe on a real slave (slave 1 over TCP): answers, a time-out, an exception.
    {
        // The slave lives only for this block, and leaving the block stops its thread and frees
        // its port.
        const auto slave = telvan::test::ModbusTestSlave::tcp(1);
        for (int address = 0; address < 8; ++address)
            slave->setHoldingRegister(address, static_cast<std::uint16_t>(0x1F40 + 977 * address));
        // 0xFF38 is -200 when read as a signed 16-bit value.
        slave->setInputRegister(3, 0xFF38);
        slave->setCoil(2, true);
        slave->setCoil(4, true);
        telvan::CellTable probed = telvan::blankAccessTable(telvan::AccessTableKind::Read);
        // The fifth rule asks slave 7, which the test slave ignores, so it times out. The sixth
        // reads address 900, past kPoints, so it gets an exception. The others get values.
        const char* rules[][6] = {
            // slave, type, address, NPoint, Position, Mnemonic
            {"1", "Holding Register", "0", "4", "0", "Dimmer levels 1-4"},
            {"1", "Holding Register", "4", "4", "8", "Dimmer levels 5-8"},
            {"1", "Input Register", "3", "1", "16", "Stage temperature"},
            {"1", "Coil Status", "0", "8", "18", "Relay states"},
            {"7", "Holding Register", "0", "2", "20", "Fog machine (not wired)"},
            {"1", "Holding Register", "900", "2", "24", "Wrong address"},
            {"1", "Input Status", "0", "4", "28", "Door contacts"},
        };
        // row starts at 1 in the loop's init-statement and counts the grid rows the rules fill.
        for (int row = 1; const auto& rule : rules) {
            const auto set = [&](const char* attribute, const char* text) {
                probed.set(telvan::accessColumnOf(telvan::AccessTableKind::Read, attribute), row,
                           text);
            };
            set(telvan::access::kSlaveId, rule[0]);
            set(telvan::access::kType, rule[1]);
            set(telvan::access::kAddress, rule[2]);
            set(telvan::access::kNPoint, rule[3]);
            set(telvan::access::kPosition, rule[4]);
            set(telvan::access::kMnemonic, rule[5]);
            set(telvan::access::kPollTime, "500");
            set(telvan::access::kMaxError, "3");
            set(telvan::access::kBit, "0");
            ++row;
        }
        // The read grid's content is replaced by exactly these seven rules before the probe is
        // opened.
        windows.accessTableEditor().readGrid().gridModel().replaceTable(probed);
        windows.accessTableEditor().refreshAnalysis();
        telvan::ProbeDialog* probe = windows.accessTableEditor().openProbe();
        probe->tcpChoice()->setChecked(true);
        probe->tcpAddress()->setText("127.0.0.1:" + QString::number(slave->port()));
        QEventLoop loop;
        // passEnded quits the local loop, so loop.exec() returns after a probe pass while the
        // window keeps handling events.
        QObject::connect(probe, &telvan::ProbeDialog::passEnded, &loop, &QEventLoop::quit);
        // Kept as evidence: the history and the report show it.
        probe->keepEvidence()->setChecked(true);
        probe->start();
        loop.exec();
        // The first rule's reading in every order.
        probe->results()->setCurrentIndex(probe->results()->model()->index(0, 0));
        save(*probe, folder, "probe-dialog");
        probe->close();
        windows.accessTableEditor().analysis().tabs()->setCurrentIndex(1);
        save(windows.accessTableEditor(), folder, "access-map-probed-1280x800");
        // The picture Save picture... writes: title, map and legend.
        windows.accessTableEditor().analysis().map()->savePicture(
            folder + "/data-map-picture.png", "Data map \u2013 Stage \u2013 Modbus Read");
        windows.accessTableEditor().analysis().tabs()->setCurrentIndex(0);

        // The same rules served by the simulated slaves, probed through them, then scanned.
        telvan::SimulatorDialog* simulator = windows.accessTableEditor().openSimulator();
        simulator->values()->setCurrentIndex(1);
        simulator->tcpPort()->setValue(0);
        simulator->startButton()->click();
        telvan::ProbeDialog* simulatedProbe = windows.accessTableEditor().openProbe();
        QEventLoop simulatedLoop;
        QObject::connect(simulatedProbe, &telvan::ProbeDialog::passEnded, &simulatedLoop,
                         &QEventLoop::quit);
        simulatedProbe->start();
        simulatedLoop.exec();
        save(*simulatedProbe, folder, "probe-simulated");
        simulatedProbe->close();
        // Events are processed, then 150 ms pass, then events are processed again, giving the
        // simulator's latest updates a chance to be drawn before its window is grabbed.
        QCoreApplication::processEvents();
        QThread::msleep(150);
        QCoreApplication::processEvents();
        save(*simulator, folder, "simulated-slaves");
        telvan::ScanDialog* scan = windows.accessTableEditor().openScan();
        scan->tcpChoice()->setChecked(true);
        // The scan is aimed at the endpoint the simulator shows and asks for ids 1 to 10.
        scan->tcpAddress()->setText(QString::fromStdString(simulator->endpoint()->text()));
        scan->ids()->setText("1-10");
        QEventLoop scanLoop;
        QObject::connect(scan, &telvan::ScanDialog::scanEnded, &scanLoop, &QEventLoop::quit);
        scan->startButton()->click();
        scanLoop.exec();
        save(*scan, folder, "scan-the-bus");
        scan->close();

        // The same rules run as the converter would, against the simulated slaves.
        env.clock.real = true;
        telvan::BenchRunDialog* bench = windows.accessTableEditor().openBench();
        bench->simulatedChoice()->setChecked(true);
        bench->start();
        QTest::qWait(2500);
        save(*bench, folder, "bench-rules");
        for (const auto& [tab, name] :
             {std::pair{1, "bench-map"}, std::pair{2, "bench-dmx"}, std::pair{3, "bench-frames"}}) {
            bench->tabs()->setCurrentIndex(tab);
            QTest::qWait(300);
            save(*bench, folder, name);
        }
        // runEnded quits the loop, so the dialog and the simulator are closed only after the
        // stopped run reports its end.
        QEventLoop benchLoop;
        QObject::connect(bench, &telvan::BenchRunDialog::runEnded, &benchLoop, &QEventLoop::quit);
        bench->stop();
        benchLoop.exec();
        bench->close();
        simulator->close();
        env.clock.real = false;
    }
    windows.accessTableEditor().resize(1040, 600);
    windows.accessTableEditor().hide();
    // ParGen.xml is replaced by one holding only DMX_DMX = 0 before the editor is shown again for
    // the write picture.
    telvan::test::writeFile(appDir / "PROJECTS" / project / "ParGen.xml",
                            "<Par_Gen><DMX_DMX>0</DMX_DMX></Par_Gen>");
    save(windows.accessTableEditor(), folder, "access-write");
    windows.accessTableEditor().hide();
    save(windows.updateDialog(), folder, "update-device");
    windows.updateDialog().hide();
    // An update recorded yesterday, then two DMX defaults and a rule changed since.
    {
        const std::filesystem::path projectDir = appDir / "PROJECTS" / project;
        // Builds and writes the device images, or reports on standard error. It runs before the
        // update is archived and again after the edits below, so the images on disk match each
        // state.
        const auto buildImages = [&] {
            const telvan::ImageBuild build = telvan::buildImages(projectDir);
            if (build.problem() || telvan::writeDeviceImages(projectDir, build.images))
                std::cerr << "cannot build the images of " << project << '\n';
        };
        buildImages();
        telvan::UpdateManifest sent;
        sent.deviceAddress = "192.168.2.205";
        sent.updateOption = "Firmware + Configuration";
        sent.readBack = true;
        sent.programVersion = "1.000";
        telvan::ArchiveWrite record =
            telvan::archiveUpdate(projectDir, appDir / "Ethernet_Update.xml", sent,
                                  std::chrono::system_clock::now() - std::chrono::hours(26));
        // The archived update is recorded as finished with exit code 0.
        if (record.entry)
            telvan::recordUpdaterExit(*record.entry, 0);
        rows[0].defaultValue = "200";
        rows[3].defaultValue = "0";
        telvan::writeDmxDefaultsFile(projectDir / "DMX_Default_Values.xml", rows);
        std::string accessFile = telvan::test::readFile(projectDir / "ModbusM_SetAccess.xml");
        // The first NPoint after <Modbus_Write is found, and its 9 characters, such as NPoint="1
        // for the first write rule, become NPoint="6.
        accessFile.replace(accessFile.find("NPoint=\"", accessFile.find("<Modbus_Write")), 9,
                           "NPoint=\"6");
        telvan::test::writeFile(projectDir / "ModbusM_SetAccess.xml", accessFile);
        buildImages();
        windows.updateDialog().show();
        windows.updateDialog().setChangesExpanded(true);
        save(windows.updateDialog(), folder, "update-device-changes");
        windows.updateDialog().setChangesExpanded(false);
        // An update under way: its steps, the updater's running time and Stop.
        telvan::test::writeFile(appDir / "Ethernet_Update", "#!/bin/sh\nsleep 2\n");
        std::filesystem::permissions(appDir / "Ethernet_Update", std::filesystem::perms::owner_all);
        env.clock.real = true;
        // Two echo answers and two yes answers are scripted for the update; the third entry of the
        // update options is chosen.
        env.echo.script = {true, true};
        env.boxes.answers = {true, true};
        windows.updateDialog().findChild<QComboBox*>("CB_Update_Options")->setCurrentIndex(2);
        windows.updateDialog().askAndUpdate();
        (void)QTest::qWaitFor(
            [&] { return windows.updateDialog().findChild<QPushButton*>("Btn_Stop")->isEnabled(); },
            10000);
        // After Stop becomes enabled, another 1.2 s passes so that the running time shown has
        // advanced.
        QTest::qWait(1200);
        save(windows.updateDialog(), folder, "update-device-running");
        windows.updateDialog().stopWaiting();
        (void)QTest::qWaitFor([&] { return !windows.updateDialog().updating(); }, 5000);
        // The recorded boxes are cleared so that later steps read only their own messages.
        env.boxes.shown.clear();
        windows.updateDialog().hide();
        // The commissioning report of this configuration (scripts/screenshots turns its first
        // pages into pictures).
        windows.mainWindow().writeReport(QDir(folder).filePath("report.pdf").toStdString());
        save(windows.historyDialog(), folder, "history");
        windows.historyDialog().compareWithCurrent();
        save(windows.historyDialog(), folder, "history-compared");
        windows.historyDialog().hide();
        // The site: this configuration beside a copy of it, which has the same address.
        std::filesystem::copy(appDir / "PROJECTS" / project, appDir / "PROJECTS" / "Foyer copy",
                              std::filesystem::copy_options::recursive);
        telvan::SiteDialog& site = windows.siteDialog();
        // The spy is created before show(), so a refresh that showing starts is caught; each wait
        // gives up after 20 s, and its result is ignored.
        QSignalSpy refreshed(&site, &telvan::SiteDialog::refreshed);
        site.show();
        (void)refreshed.wait(20000);
        save(site, folder, "site");
        // The results of a check of both.
        site.table()->selectAll();
        QSignalSpy checked(&site, &telvan::SiteDialog::actionDone);
        site.checkSelected();
        (void)checked.wait(20000);
        save(site, folder, "site-checked");
        // The copy's address edited in place: the duplicate is gone.
        QSignalSpy edited(&site, &telvan::SiteDialog::refreshed);
        // The copy's row gets a new address in column 1; the spy then waits for the refresh that
        // follows the edit.
        for (int row = 0; row < site.table()->rowCount(); ++row)
            if (site.table()->item(row, 0)->text() == "Foyer copy")
                site.table()->item(row, 1)->setText("10.20.30.41");
        (void)edited.wait(20000);
        save(site, folder, "site-address-edited");
        site.hide();
        // The next converter made from this one.
        windows.newFromDialog().show();
        windows.newFromDialog().name()->setText("Foyer 3");
        save(windows.newFromDialog(), folder, "new-from");
        windows.newFromDialog().hide();
    }
    save(windows.optionsDialog(), folder, "options-language");
    // Pages 1 and 2 of the options tabs are pictured after the first page.
    auto* optionPages = windows.optionsDialog().findChild<QTabWidget*>("PC_Options");
    optionPages->setCurrentIndex(1);
    save(windows.optionsDialog(), folder, "options-connection");
    optionPages->setCurrentIndex(2);
    save(windows.optionsDialog(), folder, "options-settings");
    windows.optionsDialog().hide();
    save(windows.aboutDialog(), folder, "about");
    windows.aboutDialog().hide();
    // The about box of an installed program: a prefix with its shared data, a fresh home.
    {
        // A second temporary folder laid out like an installation: a prefix with bin and shared
        // data under share/telvan-dmx, and a home folder inside it.
        telvan::test::TempDir installRoot;
        const std::filesystem::path prefix = installRoot / "usr";
        std::filesystem::create_directories(prefix / "bin");
        std::filesystem::create_directories(prefix / "share/telvan-dmx/LANGUAGE");
        const std::string home = (installRoot / "home/technician").string();
        // The lambda answers environment lookups: only HOME has a value, so the locations are
        // resolved from the prefix and that home.
        const telvan::DataLocations installed = telvan::resolveDataLocations(
            prefix / "bin", std::nullopt, [&](const char* name) -> std::optional<std::string> {
                if (std::string_view(name) == "HOME")
                    return home;
                return std::nullopt;
            });
        telvan::ProgramWindows installedWindows(installed, env.services());
        save(installedWindows.aboutDialog(), folder, "about-installed");
        installedWindows.aboutDialog().hide();
    }
    // What an editor says of a file it cannot load.
    const std::filesystem::path parGen = appDir / "PROJECTS" / project / "ParGen.xml";
    const std::pair<telvan::XmlLoad, const char*> loadProblems[] = {
        {{telvan::FileRead::Unreadable, "it is a FIFO (named pipe), not a regular file"},
         "message-unreadable-file"},
        {{telvan::FileRead::Malformed, "line 1, column 52: duplicate attribute"},
         "message-malformed-file"}};
    for (const auto& [load, name] : loadProblems) {
        // A real QMessageBox is built with the text the editor would give, because the scripted
        // boxes draw nothing.
        QMessageBox box(QMessageBox::Critical, "Telvan_DMX",
                        QString::fromStdString(telvan::withFileName(
                            telvan::editorLoadProblemText(load, windows.mainWindow().strings()),
                            parGen.string())),
                        QMessageBox::Ok);
        // Plain text keeps characters in the message from being read as markup.
        box.setTextFormat(Qt::PlainText);
        save(box, folder, name);
    }
    // The shipped translations in the windows that hold the most text.
    for (const char* language : {"Deutsch", "Francais", "Italiano", "Espanol"}) {
        std::string name = language;
        // The language is loaded into the main window's strings, stored in the settings and then
        // applied to the open windows.
        telvan::LoadLanguage(windows.mainWindow().strings(),
                             windows.mainWindow().state().languageFolders(), name,
                             windows.mainWindow().state().LanguageVersion);
        windows.mainWindow().state().settings.LanguageName = name;
        windows.mainWindow().applyLanguage();
        save(windows.mainWindow(), folder, QString("main-window-") + language);
        windows.accessTableEditor().resize(1280, 800);
        save(windows.accessTableEditor(), folder, QString("access-") + language);
        windows.accessTableEditor().hide();
        save(windows.communicationEditor(), folder, QString("communication-") + language);
        windows.communicationEditor().hide();
        // German alone also gets the site, new-from, history, profile, update and bench pictures.
        if (name == "Deutsch") {
            telvan::SiteDialog& site = windows.siteDialog();
            QSignalSpy refreshed(&site, &telvan::SiteDialog::refreshed);
            site.show();
            (void)refreshed.wait(20000);
            save(site, folder, "site-Deutsch");
            site.hide();
            windows.newFromDialog().show();
            windows.newFromDialog().name()->setText("Foyer 3");
            save(windows.newFromDialog(), folder, "new-from-Deutsch");
            windows.newFromDialog().hide();
            save(windows.historyDialog(), folder, "history-Deutsch");
            windows.historyDialog().hide();
            telvan::InsertProfileDialog* insert = windows.accessTableEditor().openInsertProfile();
            insert->profiles()->setCurrentRow(2);
            save(*insert, folder, "insert-profile-Deutsch");
            insert->reject();
            site.show();
            // An update of the site that the updater refuses: the question, the results and a
            // result read whole.
            site.hide();
            // The copy is removed so that no two configurations share an address during the
            // update.
            std::filesystem::remove_all(appDir / "PROJECTS" / "Foyer copy");
            for (const auto& [name, last] :
                 {std::pair{"Studio 2", "206"}, std::pair{"Warehouse - Zone 14 (north)", "207"}}) {
                const std::filesystem::path parGenFile = appDir / "PROJECTS" / name / "ParGen.xml";
                const std::string text =
                    std::string("<Par_Gen><Ethernet_IP1>192</Ethernet_IP1>"
                                "<Ethernet_IP2>168</Ethernet_IP2>"
                                "<Ethernet_IP3>2</Ethernet_IP3><Ethernet_IP4>") +
                    last + "</Ethernet_IP4></Par_Gen>";
                telvan::test::writeFile(parGenFile, text);
            }
            // The script prints an error on standard error and exits with 3, so the update of each
            // selected configuration is refused.
            telvan::test::writeFile(
                appDir / "Ethernet_Update",
                "#!/bin/sh\necho 'TFTP: keine Antwort vom Gerät' >&2\nexit 3\n");
            std::filesystem::permissions(appDir / "Ethernet_Update",
                                         std::filesystem::perms::owner_all);
            // Six echo answers and one yes are scripted, and the recorded boxes are emptied so
            // that the first box shown is the update's question.
            env.echo.script = {true, true, true, true, true, true};
            env.boxes.answers = {true};
            env.boxes.shown.clear();
            site.show();
            (void)refreshed.wait(20000);
            site.table()->selectAll();
            QSignalSpy updated(&site, &telvan::SiteDialog::actionDone);
            site.updateSelected();
            (void)updated.wait(30000);
            const telvan::LangStrings& german = windows.mainWindow().strings();
            // The question is drawn again as a real box, with its Yes and No buttons labelled from
            // the loaded German strings.
            if (!env.boxes.shown.empty()) {
                QMessageBox question(QMessageBox::Question, "Telvan_DMX",
                                     QString::fromStdString(env.boxes.shown.front().text),
                                     QMessageBox::Yes | QMessageBox::No);
                question.setTextFormat(Qt::PlainText);
                question.button(QMessageBox::Yes)
                    ->setText(QString::fromStdString(german[telvan::Msg::ButtonYes]));
                question.button(QMessageBox::No)
                    ->setText(QString::fromStdString(german[telvan::Msg::ButtonNo]));
                save(question, folder, "site-update-question-Deutsch");
            }
            save(site, folder, "site-update-results-Deutsch");
            // The double-click on the last result row, column 3, shows the whole result through
            // the message boxes, and shown.back() then holds its text.
            emit site.results()->cellDoubleClicked(site.results()->rowCount() - 1, 3);
            QMessageBox whole(QMessageBox::Warning, "Telvan_DMX",
                              QString::fromStdString(env.boxes.shown.back().text), QMessageBox::Ok);
            whole.setTextFormat(Qt::PlainText);
            save(whole, folder, "site-result-whole-Deutsch");
            site.hide();
            telvan::BenchRunDialog* bench = windows.accessTableEditor().openBench();
            save(*bench, folder, "bench-Deutsch");
            bench->close();
        }
    }
    // The run ends with 0 even when some pictures could not be written; those are reported on
    // standard error.
    return 0;
}
