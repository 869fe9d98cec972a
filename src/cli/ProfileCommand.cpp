/*
 * Dispatches the profile subcommands list, show, place and save, each handled by its own helper in
 * this file. profile() takes the first argument as the action and hands the rest on; place and
 * save first strip their options out of the vector, so whatever remains must be exactly the
 * project folder. Profiles are looked up in a user folder under the data directory and in a
 * shipped folder, both resolved afresh on each call. place reads the project's Modbus access file,
 * merges a profile's rows into one table and writes the file back unless it is a dry run, while
 * save copies chosen rule rows out of a table into a new profile. Exit code 0 means done, 1 means
 * the content was refused, and 2 means a usage, load or file failure.
 */
#include "ProfileCommand.h"

#include "CliSupport.h"
#include "CommandHelp.h"
#include "analysis/DataArea.h"
#include "base/FileIo.h"
#include "profile/ProfileLibrary.h"
#include "profile/ProfilePlacement.h"

namespace telvan::cli {

namespace {

ProfileFolders profileFolders()
{
    // Locations are resolved from the running program's folder with no second argument, so each
    // call finds the same folders the GUI-less defaults give.
    const DataLocations locations = resolveDataLocations(runningProgramDir(), std::nullopt);
    return {locations.dataDir / kUserProfilesFolder, locations.shippedProfileDir};
}

// An access table a --table value names: read or write.
std::optional<AccessTableKind> accessTableNamed(const std::optional<std::string>& name)
{
    // Both a name tableNamed cannot match and the DMX table give nullopt, which every caller
    // treats as a usage error.
    const std::optional<CsvTableKind> table = tableNamed(name);
    if (!table || *table == CsvTableKind::Dmx)
        return std::nullopt;
    return accessTableKind(*table);
}

std::string rowsText(int first, int last)
{
    // For example, (4, 4) gives "row 4" and (4, 7) gives "rows 4-7".
    return first == last ? "row " + std::to_string(first)
                         : "rows " + std::to_string(first) + "-" + std::to_string(last);
}

std::string cellOf(const std::vector<std::string>& row, AccessTableKind kind, const char* attribute)
{
    // The column is found by attribute name in the CSV layout of the table kind; an attribute that
    // layout lacks yields an empty cell instead of an index.
    const std::optional<std::size_t> column = csvColumnIndex(csvTableKind(kind), attribute);
    return column ? row[*column] : std::string();
}

// The access tables of the configuration in `folder`; false (said on `err`) when the file exists
// but cannot be loaded.
bool accessTablesOrSay(const std::string& folder, AccessTables& tables, std::ostream& err)
{
    const AccessFileRead read =
        readModbusAccessFile(projectFilesIn(pathFromUtf8(folder)).modbusAccess, tables);
    // Only Unreadable and Malformed stop the caller; every other status is accepted and the caller
    // goes on with whatever `tables` then holds.
    if (read.status != FileRead::Unreadable && read.status != FileRead::Malformed)
        return true;
    err << "telvan-cli: "
        << describe(loadProblem({read.status, read.reason}, kModbusAccessFileName), cliTexts())
        << '\n';
    return false;
}

// A profile that cannot be read is said with the file's name; true when it could be.
bool loadedOrSaid(const ProfileLoad& load, std::ostream& err)
{
    // The failure is described on `err`, so callers only need to return 2 on false.
    if (!load.failure)
        return true;
    err << "telvan-cli: " << describe(*load.failure, cliTexts()) << '\n';
    return false;
}

int list(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // list takes no arguments beyond the action.
    if (!arguments.empty()) {
        err << usageLine("profile");
        return 2;
    }
    const ProfileFolders folders = profileFolders();
    const std::vector<ProfileEntry> entries = listProfiles(folders);
    if (entries.empty())
        out << "no profiles: save rows with telvan-cli profile save, or put profile files in "
            << pathToUtf8(folders.user) << '\n';
    for (const ProfileEntry& entry : entries) {
        // Each entry is loaded as a read-table profile just to count its rows; an entry that fails
        // to load is reported on `out` and the listing goes on, still ending with 0.
        const ProfileLoad load = loadProfile(entry, AccessTableKind::Read);
        out << entry.name << (entry.shipped ? " (shipped)" : "") << ": ";
        if (load.failure)
            out << "cannot be read: " << describe(*load.failure, cliTexts()) << '\n';
        else
            out << load.profile.rows.rows.size()
                << (load.profile.rows.rows.size() == 1 ? " row" : " rows")
                << (load.profile.model.empty() ? "" : ", " + load.profile.model) << '\n';
    }
    return 0;
}

int show(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.size() != 1) {
        err << usageLine("profile");
        return 2;
    }
    // show always loads the profile as a read table, whatever table it may later be placed in.
    const ProfileLoad load = loadProfile(profileFolders(), arguments[0], AccessTableKind::Read);
    if (!loadedOrSaid(load, err))
        return 2;
    const SlaveProfile& profile = load.profile;
    const AccessTableKind kind = AccessTableKind::Read;
    // The byte count rounds packed bits up to whole bytes: 9 bits gives (9 + 7) / 8 = 2 bytes.
    out << "profile: " << load.entry.name << (load.entry.shipped ? " (shipped)" : "") << '\n'
        << "name: " << profile.name << '\n'
        << "model: " << profile.model << '\n'
        << "file: " << pathToUtf8(load.entry.file) << '\n'
        << "rows: " << profile.rows.rows.size() << ", " << (packedBits(profile, kind) + 7) / 8
        << " bytes of the data area when placed\n";
    for (const std::string& column : profile.rows.unknownColumns)
        out << "unknown column, ignored: " << column << '\n';
    for (const CsvRefusal& refusal : profile.rows.refused)
        out << "refused: line " << refusal.line << ", value \"" << refusal.value
            << "\": " << refusalReason(refusal, cliTexts()) << '\n';
    int index = 0;
    for (const std::vector<std::string>& row : profile.rows.rows) {
        // Rows are numbered from 1 in profile order, not by their row in any project table.
        out << "  " << ++index << ". " << cellOf(row, kind, access::kType) << ", address "
            << cellOf(row, kind, access::kAddress) << ", points "
            << cellOf(row, kind, access::kNPoint) << ", poll "
            << cellOf(row, kind, access::kPollTime) << " ms";
        for (const char* flag : {access::kSwap, access::kSwapWord})
            if (trimView(cellOf(row, kind, flag)) == "Y")
                out << ", " << flag;
        out << ": " << cellOf(row, kind, access::kMnemonic) << '\n';
    }
    return 0;
}

int place(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    // All options are removed from `arguments` before the count check below, so they may appear
    // anywhere on the command line.
    const std::optional<AccessTableKind> kind = accessTableNamed(takeOption(arguments, "--table"));
    const std::optional<std::string> name = takeOption(arguments, "--profile");
    const std::optional<std::string> slave = takeOption(arguments, "--slave");
    const std::optional<std::string> position = takeOption(arguments, "--position");
    const bool dryRun = takeFlag(arguments, "--dry-run");
    const std::optional<std::int32_t> firstByte =
        position ? parseInteger(trimView(*position)) : std::nullopt;
    // --position must parse as an integer after trimming, the profile name must not be empty, and
    // only the project folder may be left over.
    if (!kind || !name || name->empty() || !slave || !firstByte || arguments.size() != 1) {
        err << usageLine("profile");
        return 2;
    }
    if (!isProjectFolder(arguments[0], err))
        return 2;
    const ProfileLoad load = loadProfile(profileFolders(), *name, *kind);
    if (!loadedOrSaid(load, err))
        return 2;
    // The folder lock is taken only for a real write, and before the access file is read, so the
    // read, the placement and the write back all happen while it is held; the optional keeps it
    // until the function returns.
    const std::optional<FolderLock> lock = dryRun ? std::nullopt : lockOrSay(arguments[0], err);
    if (!dryRun && !lock)
        return 2;
    AccessTables tables = blankAccessTables();
    if (!accessTablesOrSay(arguments[0], tables, err))
        return 2;
    const SlaveProfile& profile = load.profile;
    out << load.entry.name << ": " << profile.rows.rows.size()
        << (profile.rows.rows.size() == 1 ? " row" : " rows") << " for "
        << tableName(csvTableKind(*kind)) << ", slave " << *slave << '\n';
    for (const CsvRefusal& refusal : profile.rows.refused)
        out << "refused: line " << refusal.line << " of the profile, value \"" << refusal.value
            << "\": " << refusalReason(refusal, cliTexts()) << '\n';
    // Any row refused while reading the profile stops the command before placement is tried.
    if (!profile.rows.refused.empty()) {
        out << "nothing was written\n";
        return 1;
    }
    const ProfilePlacement placement =
        placeProfile(tables, *kind, profile, trim(*slave), *firstByte);
    for (const Problem& refusal : placement.refusals)
        out << "refused: " << describe(refusal, cliTexts()) << '\n';
    if (!placement.placed()) {
        out << "nothing was written\n";
        return 1;
    }
    // For example, rows 3 to 5 packed into bytes 10 to 13 print "rows 3-5, bytes 10-13".
    out << rowsText(placement.firstRow, placement.lastRow) << ", "
        << (placement.firstByte == placement.lastByte ? "byte " : "bytes ") << placement.firstByte;
    if (placement.lastByte != placement.firstByte)
        out << "-" << placement.lastByte;
    out << '\n';
    // A dry run reports exactly what would be placed and returns 0 without touching the file.
    if (dryRun) {
        out << "dry run: nothing was written\n";
        return 0;
    }
    const std::filesystem::path accessFile =
        projectFilesIn(pathFromUtf8(arguments[0])).modbusAccess;
    if (const SaveResult saved = writeModbusAccessFile(accessFile, placement.tables); !saved) {
        sayFailure(err, Msg::CliProjectFileNotWritten, {saved.failure});
        return 2;
    }
    out << "written\n";
    return 0;
}

int save(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    const std::optional<AccessTableKind> kind = accessTableNamed(takeOption(arguments, "--table"));
    const std::optional<std::string> rowsOption = takeOption(arguments, "--rows");
    const std::optional<std::string> name = takeOption(arguments, "--name");
    const std::optional<std::string> model = takeOption(arguments, "--model");
    const bool replace = takeFlag(arguments, "--replace");
    // Each listed row must lie between 1 and kAccessRuleRows; a list that does not parse gives
    // nullopt and a usage error.
    const std::optional<std::vector<int>> rows =
        rowsOption ? integerListOf(*rowsOption, 1, kAccessRuleRows) : std::nullopt;
    if (!kind || !rows || !name || arguments.size() != 1) {
        err << usageLine("profile");
        return 2;
    }
    if (!isProjectFolder(arguments[0], err))
        return 2;
    AccessTables tables = blankAccessTables();
    if (!accessTablesOrSay(arguments[0], tables, err))
        return 2;
    const int rules = accessRuleCount(tables.table(*kind), *kind);
    // Only the list's last entry is compared with the table's rule count: with 12 rules, a list
    // ending in 14 stops with "there is no row 14".
    if (rows->back() > rules) {
        err << "telvan-cli: " << tableName(csvTableKind(*kind)) << " of " << arguments[0] << " has "
            << rules << (rules == 1 ? " rule" : " rules") << "; there is no row " << rows->back()
            << '\n';
        return 2;
    }
    const ProfileFolders folders = profileFolders();
    const std::string document =
        slaveProfileDocument(*name, model.value_or(""), tables.table(*kind), *kind, *rows);
    // The --replace flag is passed straight to saveProfile, which returns a Problem when it
    // refuses the save.
    if (const std::optional<Problem> refused = saveProfile(folders, *name, document, replace)) {
        err << "telvan-cli: " << describe(*refused, cliTexts()) << '\n';
        return 1;
    }
    // The printed path is put together here from the user folder, the name and the profile
    // extension.
    out << rows->size() << (rows->size() == 1 ? " row" : " rows") << " of "
        << tableName(csvTableKind(*kind)) << " saved as profile " << *name << ": "
        << pathToUtf8(folders.user / pathFromUtf8(*name + kProfileExtension)) << '\n';
    return 0;
}

} // namespace

int profile(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.empty()) {
        err << usageLine("profile");
        return 2;
    }
    // The action is copied out and then erased, so each helper sees only its own arguments.
    const std::string action = arguments.front();
    arguments.erase(arguments.begin());
    if (action == "list")
        return list(arguments, out, err);
    if (action == "show")
        return show(arguments, out, err);
    if (action == "place")
        return place(std::move(arguments), out, err);
    if (action == "save")
        return save(std::move(arguments), out, err);
    // An unknown action is a usage error.
    err << usageLine("profile");
    return 2;
}

} // namespace telvan::cli
