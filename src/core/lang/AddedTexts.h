/*
 * Supplies English defaults for the program's own text-table entries, each paired with its Msg
 * number, plus small helpers that build file problems and message texts from those entries.
 * loadProblem and isFileLoadProblem work as a pair: the first turns a failed XML load into a
 * Problem carrying one of two messages, and the second recognises exactly those two messages. The
 * text builders look every fragment up in a LangStrings, so a translated entry replaces the
 * English default in the composed text. Apart from the newlines and full stop they write
 * themselves, the builders add nothing between fragments, so each fragment carries its own spaces
 * and punctuation.
 */
#pragma once
// The program's own texts in the text table's free range (1161 onward): their English defaults,
// and the messages composed from them. A language file translates them like any other entry.
#include "base/FileIo.h"
#include "base/XmlFile.h"
#include "lang/MessageId.h"
#include "lang/Problem.h"
#include "lang/ULanguage.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace telvan {

// Each pair maps an entry number to its English text. Runs written with nthAfter depend on
// consecutive enum values: SeverityError is 1193, so step 1 gives 1194 for "Warning" and step 2
// gives 1195 for "Information". ProblemsColumnSeverity at 1196 takes 1197 to 1200, ending just
// below ByteWord at 1201; renumbering a run's first entry moves the whole run. Texts ending in ":
// " or starting with a space are fragments joined to a value or another fragment. Texts holding
// %1, %2 and so on are filled in order by withValues. The declared size must match the pairs
// written: with fewer pairs, the trailing elements would hold Msg value 0 with an empty text.
inline constexpr std::array<std::pair<Msg, std::string_view>, 235> kAddedTexts = {{
    {Msg::FileCannotBeRead, "cannot be read: "},
    {Msg::FileNotWellFormed, "is not well-formed XML: "},
    {Msg::DefaultsShownNote,
     "The default values are shown; nothing is written unless you confirm with OK."},
    {Msg::FileNotSaved, "This file could not be saved: "},
    {Msg::PreviousFileUnchanged, ". The previous file is unchanged."},
    {Msg::ThisFile, "This file "},
    {Msg::BuildNoRoot, "holds no document element."},
    {Msg::BuildNoSection, "has no section "},
    {Msg::BuildTooManyRules, "enables more rules than the device holds: "},
    {Msg::BuildAttributeMissing, "the attribute is missing: "},
    {Msg::BuildAttributeNotInteger, "the attribute is not an integer: "},
    {Msg::BuildAttributeOutOfRange, "the attribute's number lies outside the 32-bit range: "},
    {Msg::RowWord, "row "},
    {Msg::ImagesNotWritten,
     "The device images could not be written; the images in bin are unchanged. "},
    {Msg::AccessTooManyRows,
     "the section holds more rules than the table; the rows beyond it are not shown and will be "
     "dropped when you confirm with OK. Rules shown: "},
    {Msg::AccessReadNote,
     "The rows read before a fault are shown; nothing is written unless you confirm with OK."},
    {Msg::UpdaterNotStarted, "The updater could not be started: "},
    {Msg::OverlapFills, "fills bytes "},
    {Msg::OverlapWhichRow, ", which row "},
    {Msg::OverlapAlsoFills, " also fills"},
    {Msg::OverlapTakes, "takes bytes "},
    {Msg::OverlapAlsoTakes, " also takes"},
    {Msg::PollTimeShorterThanPass, "Poll Time is shorter than one pass over the rules: "},
    {Msg::BusOverloaded, "The bus load exceeds 100 %: "},
    {Msg::OnePass, "one pass: "},
    {Msg::BusLoad, ", bus load "},
    {Msg::ErrorsCount, " errors, "},
    {Msg::WarningsCount, " warnings"},
    {Msg::HiddenTable, " (hidden table)"},
    {Msg::ProblemsTab, "Problems"},
    {Msg::DataMapTab, "Data map"},
    {Msg::SavePicture, "Save picture..."},
    {Msg::SeverityError, "Error"},
    {nthAfter(Msg::SeverityError, 1), "Warning"},
    {nthAfter(Msg::SeverityError, 2), "Information"},
    {Msg::ProblemsColumnSeverity, "Severity"},
    {nthAfter(Msg::ProblemsColumnSeverity, 1), "Table"},
    {nthAfter(Msg::ProblemsColumnSeverity, 2), "Row"},
    {nthAfter(Msg::ProblemsColumnSeverity, 3), "Column"},
    {nthAfter(Msg::ProblemsColumnSeverity, 4), "Problem"},
    {Msg::ByteWord, "Byte "},
    {Msg::ByteUnused, ": no rule uses it"},
    {Msg::UndoButton, "Undo"},
    {Msg::RedoButton, "Redo"},
    {Msg::FindLabel, "Find (F3: next):"},
    {Msg::ImportRowsRead, "Rows read from the file: "},
    {Msg::ImportRefusedLine, "Refused, line "},
    {Msg::ImportUnknownColumn, "Unknown column, ignored: "},
    {Msg::ImportReplaceQuestion, "Replace the rules of this table with the rows read? Rules now: "},
    {Msg::ImportNothingChanged, "Nothing was changed: "},
    {Msg::ExportCsvAction, "Export CSV..."},
    {Msg::ImportCsvAction, "Import CSV..."},
    {Msg::PasteDropsRows, "The table ends before the pasted rows do. Paste and drop the rows "
                          "beyond its end? Rows dropped: "},
    {Msg::ProbeButton, "Test on the bus..."},
    {Msg::ProbeTitle, "Test on the bus"},
    {Msg::ProbeSerialPort, "Serial port:"},
    {Msg::ProbeTcpAddress, "Modbus TCP (host:port):"},
    {Msg::ProbeSendWrites, "Send the write requests too"},
    {Msg::ProbeStart, "Start"},
    {Msg::ProbeStop, "Stop"},
    {Msg::ProbeStatusAnswered, "answered"},
    {nthAfter(Msg::ProbeStatusAnswered, 1), "time-out"},
    {nthAfter(Msg::ProbeStatusAnswered, 2), "exception"},
    {nthAfter(Msg::ProbeStatusAnswered, 3), "bad reply"},
    {nthAfter(Msg::ProbeStatusAnswered, 4), "port failure"},
    {nthAfter(Msg::ProbeStatusAnswered, 5), "not sent"},
    {nthAfter(Msg::ProbeStatusAnswered, 6), "not run"},
    {nthAfter(Msg::ProbeStatusAnswered, 7), "rule not valid"},
    {Msg::ProbeExceptionFirst, "Illegal function"},
    {nthAfter(Msg::ProbeExceptionFirst, 1), "Illegal data address"},
    {nthAfter(Msg::ProbeExceptionFirst, 2), "Illegal data value"},
    {nthAfter(Msg::ProbeExceptionFirst, 3), "Slave device failure"},
    {nthAfter(Msg::ProbeExceptionFirst, 4), "Acknowledge"},
    {nthAfter(Msg::ProbeExceptionFirst, 5), "Slave device busy"},
    {nthAfter(Msg::ProbeExceptionFirst, 6), "Negative acknowledge"},
    {nthAfter(Msg::ProbeExceptionFirst, 7), "Memory parity error"},
    {nthAfter(Msg::ProbeExceptionFirst, 8), "Unknown exception"},
    {nthAfter(Msg::ProbeExceptionFirst, 9), "Gateway path unavailable"},
    {nthAfter(Msg::ProbeExceptionFirst, 10), "Gateway target device failed to respond"},
    {Msg::ProbePortMissing, "The port does not exist: "},
    {Msg::ProbePortBusy, "The port is in use by another program: "},
    {Msg::ProbePortPermission, "You are not allowed to open the port: "},
    {Msg::ProbeDialoutHint, "Serial ports belong to the group dialout: add your user to it "
                            "(sudo adduser $USER dialout), then log out and in again."},
    {Msg::ProbePortNotSerial, "This is not a serial port: "},
    {Msg::ProbeHostNotFound, "The host was not found: "},
    {Msg::ProbePortNotOpened, "The port could not be opened: "},
    {Msg::ProbeColumnRow, "Row"},
    {nthAfter(Msg::ProbeColumnRow, 1), "Slave"},
    {nthAfter(Msg::ProbeColumnRow, 2), "Function"},
    {nthAfter(Msg::ProbeColumnRow, 3), "Address"},
    {nthAfter(Msg::ProbeColumnRow, 4), "Count"},
    {nthAfter(Msg::ProbeColumnRow, 5), "Status"},
    {nthAfter(Msg::ProbeColumnRow, 6), "Time (ms)"},
    {nthAfter(Msg::ProbeColumnRow, 7), "Values"},
    {Msg::ProbeAnswered, "Answered: "},
    {nthAfter(Msg::ProbeAnswered, 1), ", timed out: "},
    {nthAfter(Msg::ProbeAnswered, 2), ", failed: "},
    {nthAfter(Msg::ProbeAnswered, 3), ", not sent: "},
    {Msg::ProbePassMeasured, "Pass: "},
    {Msg::ProbePassEstimated, " measured; the timing model estimates "},
    {Msg::ProbeWriteCount, "Write requests to send: "},
    {Msg::ProbeWriteSlaves, ", to slaves "},
    {Msg::ProbeWriteQuestion, ". The values held by these slaves will change. Send them?"},
    {Msg::ProbeLineSettings, "Line settings from the communication parameters: "},
    {Msg::ProbeStopped, "Stopped before the last rule."},
    {Msg::ProbeNoRules, "This table has no enabled rule to send."},
    {Msg::ProbeWriteValuesNote, "Write rules send the values shown in Values: the last values "
                                "read at the same Position, else zero. Double-click a value to "
                                "change it."},
    {Msg::ProbeRunning, "Sending rule "},
    {Msg::ProbeDataShown, "The data map of the editor shows the bytes read."},
    {Msg::ProbeClose, "Close"},
    {Msg::FolderNotCreated, "This folder could not be created: "},
    {Msg::ChangesHeader, "What changes on the device"},
    {Msg::ChangesNothingBefore, "Nothing was sent to this address from this configuration before."},
    {Msg::ChangesSince, "Since the update of "},
    {Msg::ChangesNone, "nothing changes"},
    {Msg::ArchiveNotWritten,
     "The record of this update could not be written; the update goes on: "},
    {Msg::HistoryButton, "History..."},
    {Msg::HistoryTitle, "Update history"},
    {Msg::HistoryColumnTime, "Time"},
    {nthAfter(Msg::HistoryColumnTime, 1), "Address"},
    {nthAfter(Msg::HistoryColumnTime, 2), "Option"},
    {nthAfter(Msg::HistoryColumnTime, 3), "Result"},
    {Msg::HistoryCompare, "Compare with current"},
    {Msg::HistoryOpenFolder, "Open folder"},
    {Msg::HistoryNoEntries, "No update of this configuration has been recorded yet."},
    {Msg::HistoryExitCode, "updater exit code "},
    {Msg::HistoryNotRecorded, "not recorded"},
    {Msg::ChangesImagesMissing, "The images of this configuration are not built yet."},
    {Msg::ReportButton, "Report..."},
    {Msg::ReportSaveTitle, "Save the commissioning report"},
    {Msg::ReportNotWritten, "The report could not be written: "},
    {Msg::HistoryDamaged, "damaged record: "},
    {Msg::HistoryEntryImagesMissing,
     "This record does not hold its images (bank1.bin and bank2.bin), so it cannot be compared."},
    {Msg::ConfigurationBusy, "Another program is updating or changing this configuration. Try "
                             "again when it has finished: "},
    {Msg::UnexpectedFailure, "This could not be done; the files are as they were last saved. "
                             "The reason: "},
    {Msg::ProbeConnectTimedOut, "No connection within the time-out; check the address and that "
                                "the gateway is on: "},
    {Msg::UnsavedQuestion, "The changes in this window are not saved yet."},
    {Msg::UnsavedSave, "Save"},
    {Msg::UnsavedDiscard, "Discard changes"},
    {Msg::UnsavedKeepEditing, "Keep editing"},
    {Msg::FindNotFound, "not found"},
    {Msg::FindWrapped, "continued from the top"},
    {Msg::ImportSetChannelsQuestion,
     "Set the channels the file names? The others keep their values. Channels named: "},
    {Msg::PasteHeaderSkipped,
     "The first line copied names the columns; it was left out and the lines under it pasted."},
    {Msg::ListOverlapFills, "Rows %1 and %2 both fill bytes %3"},
    {Msg::ListOverlapTakes, "Rows %1 and %2 both take bytes %3"},
    {Msg::ListTooManyBytes, "The rule needs bytes %1; the data area ends at byte %2"},
    {Msg::ErrorCountOne, " error, "},
    {Msg::WarningCountOne, " warning"},
    {Msg::HiddenTableCount, "; %1 in the hidden table %2"},
    {Msg::HiddenTableProblem,
     "This problem is in the table %1, which the device does not use in this DMX direction, so "
     "the table is hidden. Change the DMX direction in the communication parameters to see it."},
    {Msg::FirmwareMissing,
     "Nothing was sent: this option sends the firmware, and the firmware file is missing. Put "
     "it in the MASTER folder, or choose Configuration only: "},
    {Msg::UpdateSucceeded, "The updater ended without an error: the device has been updated."},
    {Msg::UpdateFailed, "The updater reported an error, so the device may not have been updated. "
                        "Check the device and the updater's messages, then try again. Exit "
                        "code: "},
    {Msg::HistoryFailed, " (failed)"},
    {Msg::HistorySucceeded, " (done)"},
    {Msg::NoFileManager, "No file manager could open the folder. Its path, to copy: "},
    {Msg::SetAccessButton, "Set Access"},
    {nthAfter(Msg::FunctionNameFirst, 0), "read coils"},
    {nthAfter(Msg::FunctionNameFirst, 1), "read discrete inputs"},
    {nthAfter(Msg::FunctionNameFirst, 2), "read holding registers"},
    {nthAfter(Msg::FunctionNameFirst, 3), "read input registers"},
    {nthAfter(Msg::FunctionNameFirst, 4), "write single coil"},
    {nthAfter(Msg::FunctionNameFirst, 5), "write single register"},
    {nthAfter(Msg::FunctionNameFirst, 6), "write multiple coils"},
    {nthAfter(Msg::FunctionNameFirst, 7), "write multiple registers"},
    {Msg::ProbeLastSent, "The last rule sent was row "},
    {Msg::LegendUnused, "unused"},
    {Msg::LegendOverlap, "filled by two rules"},
    {Msg::BitsWord, "bits "},
    {Msg::ProbeTcpEstimateNote, " on the serial line behind the gateway, without the cyclic delay"},
    {Msg::ReportTechnicianLabel, "Technician (may stay empty, to fill in by hand):"},
    {Msg::ReportRemarksLabel, "Remarks (may stay empty):"},
    {Msg::ReportWritten, "The report was written to: "},
    {Msg::ChangeRowNoLongerSent, "%1 row %2 no longer sent"},
    {Msg::ChangeRowNowSent, "%1 row %2 now sent"},
    {Msg::ChangeRowChanged, "%1 row %2 changed"},
    {Msg::ChangesRulesChanged, "rules changed: %1"},
    {Msg::ChangesRulesNoLongerSent, "rules no longer sent: %1"},
    {Msg::ChangesRulesNowSent, "rules now sent: %1"},
    {Msg::ChangesDmxChannel, "DMX channel %1: %2 -> %3"},
    {Msg::ChangesDmxDefaults, "DMX defaults changed: %1"},
    {Msg::ParityNone, "NONE"},
    {nthAfter(Msg::ParityNone, 1), "ODD"},
    {nthAfter(Msg::ParityNone, 2), "EVEN"},
    {Msg::StopBitsOne, "1 Stop Bits"},
    {nthAfter(Msg::StopBitsOne, 1), "2 Stop Bits"},
    {Msg::AboutFiles, "Files: %1"},
    {nthAfter(Msg::AboutFiles, 1), "Configurations: %1"},
    {nthAfter(Msg::AboutFiles, 2), "Settings: %1"},
    {nthAfter(Msg::AboutFiles, 3), "Languages: %1"},
    {Msg::MapOverflow, "Past byte %1, where the data area ends: %2"},
    {Msg::MapOverflowItem, "row %1 asks for %2 bytes more"},
    {Msg::NotSentToDevice,
     "The device does not run this rule: its Enable is not exactly \"Y\" but "},
    {Msg::DeviceValueDiffers, "The device gets another value than the one shown: "},
    {Msg::DmxDirectionDiffers, "The DMX direction is neither \"0\" nor \"1\"; the device takes "
                               "the Write table and counts the channels as "},
    {Msg::ConversionColumnFirst, "Float Conv"},
    {nthAfter(Msg::ConversionColumnFirst, 1), "Operation"},
    {nthAfter(Msg::ConversionColumnFirst, 2), "Endian"},
    {nthAfter(Msg::ConversionColumnFirst, 3), "Signed"},
    {Msg::ShowConversions, "Show conversions"},
    {Msg::ConversionUnknown, "The device does not know this value and ignores it: "},
    {Msg::UpdaterMissing, "The updater program %1 is missing. Put it into %2, where it is looked for, and try again."},
    {Msg::UpdateExitCode, "updater exit code "},
    {Msg::UpdateStoppedWaiting, "stopped waiting; the updater may still be running"},
    {Msg::UpdateWaitLimit, "no end within 150 s; the updater may still be running"},
    {Msg::UpdateRefusedErrors, "Nothing was sent: the configuration has errors. Mend them in the editors and try again:"},
    {Msg::UpdateWarningsQuestion, "The configuration has the warnings below. Update the device anyway?"},
    {Msg::UpdateRunningFor, "The updater has been running for %1 s"},
    {Msg::UpdateStepFirst, "Images written"},
    {nthAfter(Msg::UpdateStepFirst, 1), "The device answered"},
    {nthAfter(Msg::UpdateStepFirst, 2), "Job file written"},
    {nthAfter(Msg::UpdateStepFirst, 3), "Recorded in the history"},
    {nthAfter(Msg::UpdateStepFirst, 4), "Updater started"},
    {nthAfter(Msg::UpdateStepFirst, 5), "Updater ended"},
    {Msg::UpdateBuiltDetail, "%1 rules, checksum %2"},
    {Msg::SimulateButton, "Simulate the slaves..."},
    {Msg::ScanButton, "Scan the bus..."},
    {Msg::SimulateTitle, "Simulated slaves"},
    {Msg::SimulateTcp, "Modbus TCP on this computer, port:"},
    {Msg::SimulateValues, "Values:"},
    {Msg::SimulateServing, "Serving slaves %1 on %2"},
    {Msg::SimulateNothing, "No enabled rule names a slave: there is nothing to serve."},
    {Msg::SimulateWrote, "Slave %1 wrote function %2 at address %3: %4"},
    {Msg::SimulateRefused, "Slave %1 refused function %2 at address %3: %4"},
    {Msg::SimulatedLine, "The simulated slaves"},
    {Msg::ScanTitle, "Scan the bus"},
    {Msg::ScanIds, "Slave IDs:"},
    {Msg::ScanProjectLineOnly, "Only the line setting of the communication parameters"},
    {Msg::ScanTimeout, "Time-out (ms):"},
    {Msg::ScanProgress, "%1 found, about %2 s left"},
    {Msg::ScanDone, "%1 found. Nothing was written."},
    {Msg::ScanLineColumn, "Line setting"},
    {Msg::ScanAnsweredColumn, "What answered"},
    {Msg::NewPseudoTerminal, "a new pseudo-terminal"},
}};

// A file that exists but could not be loaded, as a problem of that file.
inline Problem loadProblem(const XmlLoad& load, std::string fileName)
{
    // Chooses the message from the load status alone: Unreadable gives FileCannotBeRead, and every
    // other status gives FileNotWellFormed, so callers pass only loads that failed. The loader's
    // reason goes into value, which describe appends right after the message. With the file set
    // and no section or row, describe yields the file name, a space, the message and then the
    // reason, for example "rules.xml cannot be read: " followed by the reason. Members not named
    // in the designated initializer keep their default values.
    return {.message = load.status == FileRead::Unreadable ? Msg::FileCannotBeRead
                                                           : Msg::FileNotWellFormed,
            .file = std::move(fileName),
            .value = load.reason};
}

// True for a problem that says a file could not be read at all, not what it holds.
inline bool isFileLoadProblem(const Problem& problem)
{
    // Looks only at the message, so any Problem built with either of the two messages that
    // loadProblem uses counts, whatever its file or value. This tells a file that could not be
    // loaded apart from problems found in what a file holds. A third load message added to
    // loadProblem must be added here too; otherwise such problems would be treated as content
    // problems.
    return problem.message == Msg::FileCannotBeRead || problem.message == Msg::FileNotWellFormed;
}

// `text`, then the file's name on a line of its own.
inline std::string withFileName(std::string_view text, const std::string& fileName)
{
    // Separates the text from the name by two newlines, leaving one blank line between them: text
    // "Saved." and name "a.xml" give "Saved.\n\na.xml". Neither part is trimmed or checked. An
    // empty name still leaves the result ending in the two newlines, and a text that already ends
    // in a newline gives a second blank line.
    return std::string(text) + "\n\n" + fileName;
}

// Why a save failed, and that nothing was lost.
inline std::string saveProblemText(const SaveResult& save, const LangStrings& strings)
{
    // Joins three parts with no separator added: FileNotSaved ends in ": " and
    // PreviousFileUnchanged begins with ". ". A failure of "disk full" therefore reads "This file
    // could not be saved: disk full. The previous file is unchanged." in English. A failure text
    // that ends in its own full stop gives two full stops. Translations of the two entries must
    // keep those edges, because the code inserts nothing between them. The file's name is not part
    // of this text; withFileName can add it.
    return strings[Msg::FileNotSaved] + save.failure + strings[Msg::PreviousFileUnchanged];
}

// Why a file an editor opens could not be loaded, and that the defaults are shown.
inline std::string editorLoadProblemText(const XmlLoad& load, const LangStrings& strings)
{
    // Builds the editor's form of the load message. ThisFile ("This file ") comes first, then the
    // message chosen by the same Unreadable test as loadProblem, then the loader's reason, a full
    // stop and a newline, and finally DefaultsShownNote. For an unreadable file with reason
    // "permission denied", the English result is "This file cannot be read: permission denied."
    // followed by the note about the shown defaults on the next line. The status test must stay in
    // step with loadProblem so that both texts name the same fault.
    return strings[Msg::ThisFile] +
           strings[load.status == FileRead::Unreadable ? Msg::FileCannotBeRead
                                                       : Msg::FileNotWellFormed] +
           load.reason + ".\n" + strings[Msg::DefaultsShownNote];
}

} // namespace telvan
