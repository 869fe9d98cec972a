/*
 * Implements the export and import commands for one table of a project: a Modbus access table
 * (read or write) or the DMX defaults. Both load that table through loadProjectTable, the same way
 * the editors load it. Export writes the table as CSV to standard output or atomically to a file.
 * Import parses a CSV against the table's capacity, reports the rows read, the columns and values
 * refused and what will be replaced, then writes the project file under the folder lock, unless
 * the import is refused or --dry-run was given. Exit codes are 0 on success, 1 when the import is
 * refused and 2 for usage, read, lock or write failures.
 */
#include "ExchangeCommands.h"

#include "CliSupport.h"
#include "CommandHelp.h"
#include "base/FileIo.h"
#include "base/Text.h"
#include "exchange/CsvTable.h"
#include "files/ModbusAccessNames.h"
#include "files/ProjectFiles.h"
#include "lang/AddedTexts.h"

#include <algorithm>
#include <optional>
#include <set>

namespace telvan::cli {

namespace {

const std::string kExportUsage = usageLine("export");
const std::string kImportUsage = usageLine("import");

// The file of the project that holds `kind`, loaded as the editors load it; false (said on
// `err`) when it exists but cannot be loaded.
bool loadProjectTable(const ProjectFiles& files, CsvTableKind kind, AccessTables& tables,
                      std::vector<DmxChannelRow>& dmx, std::ostream& err)
{
    // Only Unreadable and Malformed count as failures; any other status lets the command go on
    // with what the read produced.
    const auto failed = [&](FileRead status, const std::string& reason, const std::string& file) {
        if (status != FileRead::Unreadable && status != FileRead::Malformed)
            return false;
        err << "telvan-cli: " << describe(loadProblem({status, reason}, file), cliTexts()) << '\n';
        return true;
    };
    if (kind == CsvTableKind::Dmx) {
        // The DMX defaults are read against the channel count in the parameter file, so the rows
        // match the configured channels.
        const DmxChannelCount count = readDmxChannelCount(files.parGen);
        DmxDefaultsRead read = readDmxDefaultsFile(files.dmxDefaults, count.channels);
        dmx = std::move(read.rows);
        return !failed(read.status, read.reason, kDmxDefaultsFileName);
    }
    // Both access tables are filled in place, so an import can replace one of them and write the
    // other back as it was loaded.
    const AccessFileRead read = readModbusAccessFile(files.modbusAccess, tables);
    return !failed(read.status, read.reason, kModbusAccessFileName);
}

// The rows the table holds now: rules up to the first blank Slave ID, or every DMX channel.
std::size_t rulesNow(CsvTableKind kind, const AccessTables& tables,
                     const std::vector<DmxChannelRow>& dmx)
{
    if (kind == CsvTableKind::Dmx)
        return dmx.size();
    return static_cast<std::size_t>(
        accessRuleCount(tables.table(accessTableKind(kind)), accessTableKind(kind)));
}

} // namespace

// Options are taken out before the positional count is checked. An empty --output value is a usage
// error rather than a file name.
int exportTable(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    const std::optional<CsvTableKind> kind = tableNamed(takeOption(arguments, "--table"));
    const std::optional<std::string> output = takeOption(arguments, "--output");
    if (!kind || arguments.size() != 1 || (output && output->empty())) {
        err << kExportUsage;
        return 2;
    }
    if (!isProjectFolder(arguments[0], err))
        return 2;
    // The output path is checked before anything is loaded, so a refused target reads nothing.
    if (output)
        if (const std::string refused = notAnOutputFile(pathFromUtf8(*output)); !refused.empty()) {
            sayFailure(err, Msg::CliCannotWrite, {*output, refused});
            return 2;
        }
    const ProjectFiles files = projectFilesIn(pathFromUtf8(arguments[0]));
    AccessTables tables = blankAccessTables();
    std::vector<DmxChannelRow> dmx;
    if (!loadProjectTable(files, *kind, tables, dmx, err))
        return 2;
    const std::string csv =
        *kind == CsvTableKind::Dmx
            ? exportDmxCsv(dmx)
            : exportAccessCsv(tables.table(accessTableKind(*kind)), accessTableKind(*kind));
    if (!output) {
        out << csv;
        return 0;
    }
    // The file is written atomically, so a failed write leaves any earlier file in place.
    if (const SaveResult saved = writeFileAtomically(pathFromUtf8(*output), csv); !saved) {
        sayFailure(err, Msg::CliCannotWrite, {*output, saved.failure});
        return 2;
    }
    return 0;
}

// The CSV is read before the lock is taken, so a missing input file never locks the folder. The
// lock then lasts until the function returns.
int importTable(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    const std::optional<CsvTableKind> kind = tableNamed(takeOption(arguments, "--table"));
    const bool dryRun = takeFlag(arguments, "--dry-run");
    if (!kind || arguments.size() != 2) {
        err << kImportUsage;
        return 2;
    }
    if (!isProjectFolder(arguments[0], err))
        return 2;
    const FileBytes file = readRegularFile(pathFromUtf8(arguments[1]));
    if (!file) {
        sayFailure(
            err, Msg::CliCannotRead,
            {arguments[1], file.status == ReadStatus::Missing ? noSuchFileReason() : file.reason});
        return 2;
    }
    const std::optional<FolderLock> lock = lockOrSay(arguments[0], err);
    if (!lock)
        return 2;
    const ProjectFiles files = projectFilesIn(pathFromUtf8(arguments[0]));
    AccessTables tables = blankAccessTables();
    std::vector<DmxChannelRow> dmx;
    if (!loadProjectTable(files, *kind, tables, dmx, err))
        return 2;
    // A DMX import can fill no more rows than the channels that exist now; an access import can
    // fill up to kAccessRuleRows.
    const std::size_t capacity =
        *kind == CsvTableKind::Dmx ? dmx.size() : static_cast<std::size_t>(kAccessRuleRows);
    const CsvImport import = parseTableCsv(file.bytes, *kind, capacity);

    // The report: what was read, what was refused and what it replaces.
    if (import.failure) {
        // A CSV that cannot be parsed at all ends with 1, the same code as refused lines, since
        // the input was at fault.
        sayFailure(err, Msg::CliNothingWritten,
                   {arguments[1], describe(*import.failure, cliTexts())});
        return 1;
    }
    out << import.rows.size() << (import.rows.size() == 1 ? " row" : " rows") << " read for "
        << tableName(*kind) << " (separator '" << import.separator << "')\n";
    for (const std::string& column : import.unknownColumns)
        out << "unknown column, ignored: " << column << '\n';
    for (const CsvRefusal& refusal : import.refused)
        out << "refused: line " << refusal.line << ", value \"" << refusal.value
            << "\": " << refusalReason(refusal, cliTexts()) << '\n';
    // A CSV that names channels by number sets only those channels; any other import replaces the
    // whole table.
    if (!import.channels.empty())
        out << "sets " << import.channels.size()
            << (import.channels.size() == 1 ? " channel" : " channels")
            << " by number; the others keep their values\n";
    else
        out << "replaces " << tableName(*kind) << " as it stands: " << rulesNow(*kind, tables, dmx)
            << " rows\n";
    if (!import.usable()) {
        std::set<int> lines;
        for (const CsvRefusal& refusal : import.refused)
            lines.insert(refusal.line);
        out << "nothing was written: " << lines.size()
            << (lines.size() == 1 ? " line was refused\n" : " lines were refused\n");
        return 1;
    }
    // The dry run stops after the full report, so it shows the same information a real import
    // shows.
    if (dryRun) {
        out << "dry run: nothing was written\n";
        return 0;
    }
    SaveResult saved;
    if (*kind == CsvTableKind::Dmx) {
        // The DMX rows from the CSV are combined with the current rows, so channels the CSV does
        // not name keep their values.
        saved = writeDmxDefaultsFile(files.dmxDefaults, dmxRowsFromCsv(import, dmx));
    } else {
        // Only the chosen access table is replaced; the file is rewritten with both tables.
        tables.table(accessTableKind(*kind)) = accessTableFromCsv(import, accessTableKind(*kind));
        saved = writeModbusAccessFile(files.modbusAccess, tables);
    }
    if (!saved) {
        sayFailure(err, Msg::CliProjectFileNotWritten, {saved.failure});
        return 2;
    }
    out << "written\n";
    return 0;
}

} // namespace telvan::cli
