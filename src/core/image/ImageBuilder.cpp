/*
 * Builds the two device images in memory, either from the project's three files or from what the
 * editors hold, and writes them as a pair. Every build goes through Build. Reset clears all state
 * and sets the fixed device addresses. A readSources callback then fills the settings, DMX
 * defaults and compiled rule table, and a BuildError thrown there ends the build with its problem.
 * Finally the parameter block goes into bank 1, and the DMX defaults followed by every rule slot
 * go into bank 2. After a failed build the images stay empty, because the appends never run.
 */
#include "image/ImageBuilder.h"

#include "base/FileIo.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "base/XmlFile.h"
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessNames.h"
#include "files/ParGenFile.h"
#include "image/BuildError.h"
#include "image/ByteWriter.h"
#include "image/RuleCompiler.h"
#include "lang/AddedTexts.h"

#include <algorithm>
#include <string_view>

namespace telvan {

namespace fs = std::filesystem;

namespace {

// Only the file name, not its folder, goes into problem messages.
std::string fileLabel(const fs::path& file)
{
    return pathToUtf8(file.filename());
}

// A file that exists but cannot be read, or is not well-formed XML, ends the build.
void throwUnlessLoaded(const fs::path& file, const XmlLoad& load)
{
    // Any other status, including a file that is not there, returns without throwing, so each
    // caller decides what a missing file means.
    if (load.status == FileRead::Unreadable || load.status == FileRead::Malformed)
        throw BuildError(loadProblem(load, fileLabel(file)));
}

} // namespace

// Only joins the fixed names to the folder; the files need not exist.
ProjectFiles projectFilesIn(const fs::path& projectDir)
{
    return {projectDir / kParGenFileName, projectDir / kDmxDefaultsFileName,
            projectDir / kModbusAccessFileName};
}

bool holdsConfiguration(const fs::path& folder)
{
    const ProjectFiles files = projectFilesIn(folder);
    std::error_code error;
    // symlink_status does not follow links, so even a dangling link with one of these names counts
    // as a project file.
    for (const fs::path& file : {files.parGen, files.dmxDefaults, files.modbusAccess})
        if (fs::exists(fs::symlink_status(file, error)))
            return true;
    // A configuration just created holds only its bin, empty or with the two images.
    const fs::path bin = folder / kBinFolder;
    // With no project file, the folder qualifies only through a real bin directory; a linked bin
    // or none at all does not.
    if (fs::is_symlink(fs::symlink_status(bin, error)) || !fs::is_directory(bin, error))
        return false;
    // Any entry other than the two image names disqualifies the folder, while an empty bin passes.
    for (fs::directory_iterator entry(bin, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path name = entry->path().filename();
        if (name != kBank1FileName && name != kBank2FileName)
            return false;
    }
    // An error while listing bin ends the loop and makes the answer false.
    return !error;
}

DeviceImageBuilder::DeviceImageBuilder()
{
    // Reserving the full sizes avoids reallocating when the blocks are appended.
    bank1Image_.reserve(kParameterBlockSize);
    bank2Image_.reserve(kBank2Size);
}

std::uint32_t DeviceImageBuilder::RuleCount() const
{
    // The count is read back from the parameter block, so rules() is sized by what was written
    // there, not by ruleRows_.
    return getU32(parameterBlock_, block::kRuleCount);
}

void DeviceImageBuilder::Reset()
{
    // Every build starts from this state, so nothing from an earlier or failed build leaks into
    // the next one.
    bank1Image_.clear();
    bank2Image_.clear();
    ResetParameterBlock(parameterBlock_);
    dmxDefaultBytes_.fill(0);
    ruleTable_.fill(RuleRecord{});
    ruleRows_.clear();
    ruleSection_.clear();
    settings_ = DeviceSettings{};
    // Written after the block is reset, so both table addresses are present even when no source
    // sets them.
    putU32(parameterBlock_, block::kDmxDefaultsAddress, kDmxDefaultsDeviceAddress);
    putU32(parameterBlock_, block::kRuleTableAddress, kRuleTableDeviceAddress);
}

std::optional<Problem> DeviceImageBuilder::Build(const std::function<void()>& readSources)
{
    Reset();
    try {
        // Only BuildError is caught; any other exception passes to the caller with the builder
        // half-filled.
        readSources();
    } catch (const BuildError& error) {
        return error.problem();
    }
    // The appends run only after every source is read, because the parameter block needs the final
    // settings and rule count.
    AppendParameterBlock();
    AppendDmxDefaults();
    AppendRuleTable();
    return std::nullopt;
}

std::optional<Problem> DeviceImageBuilder::BuildDeviceImages(const ProjectFiles& files)
{
    pugi::xml_document accessDocument;
    const XmlLoad accessLoad = loadXmlFile(files.modbusAccess, accessDocument);
    return BuildDeviceImages(files, accessLoad, accessDocument);
}

std::optional<Problem>
DeviceImageBuilder::BuildDeviceImages(const ProjectFiles& files, const XmlLoad& accessLoad,
                                      const pugi::xml_document& accessDocument)
{
    return Build([&] {
        // The parameter file is optional, unlike a malformed one.
        const ParGenRead parGen = readParGen(files.parGen);
        throwUnlessLoaded(files.parGen, parGen.load);
        // Without the file the block keeps the values it was reset to.
        if (parGen.load)
            ReadCommParameters(parGen.content);
        const DmxDefaultsContentRead dmx = readDmxDefaults(files.dmxDefaults, kDmxChannelSlots);
        throwUnlessLoaded(files.dmxDefaults, dmx.load);
        ReadDmxDefaults(dmx.rows);
        // Rules are read last because the DMX direction in the just-read settings picks the
        // section.
        ReadRules(files.modbusAccess, accessLoad, accessDocument);
    });
}

std::optional<Problem> DeviceImageBuilder::BuildDeviceImages(const CommParameters& parameters,
                                                             const std::vector<DmxChannelRow>& dmx,
                                                             const AccessTables& tables,
                                                             UnfinishedRules unfinished)
{
    return Build([&] {
        // The editor's parameters go through the same interpretation as a loaded file.
        ReadCommParameters(parGenContentOf(parameters));
        std::vector<DmxRowContent> rows;
        rows.reserve(dmx.size());
        for (const DmxChannelRow& row : dmx)
            rows.push_back({row.defaultValue, row.mnemonic});
        ReadDmxDefaults(rows);
        // Output DMX takes the read table and input DMX the write table, the same choice ReadRules
        // makes by section name.
        const AccessTableKind kind =
            settings_.dmxOutput ? AccessTableKind::Read : AccessTableKind::Write;
        const CellTable& table = tables.table(kind);
        ReadRuleRows(
            kModbusAccessFileName, accessRuleCount(table, kind),
            [&](int row) { return RuleAttributes::of(table, kind, row); }, unfinished);
    });
}

void DeviceImageBuilder::ReadCommParameters(const ParGenContent& content)
{
    settings_ = interpretParGen(content);
}

void DeviceImageBuilder::ReadDmxDefaults(const std::vector<DmxRowContent>& rows)
{
    // Rows past the slot count are ignored, and slots past the rows keep Reset's zero. The cast
    // keeps only the low byte, so a default of 300 becomes 44.
    for (std::size_t channel = 0; channel < rows.size() && channel < kDmxChannelSlots; ++channel)
        dmxDefaultBytes_[channel] =
            static_cast<std::uint8_t>(integerOr(rows[channel].defaultValue, 0));
}

void DeviceImageBuilder::ReadRules(const fs::path& file, const XmlLoad& load,
                                   const pugi::xml_document& document)
{
    // A file that is not there leaves the table empty; one that cannot be loaded ends the build.
    throwUnlessLoaded(file, load);
    // A missing access file still writes an explicit rule count of 0.
    if (!load) {
        putU32(parameterBlock_, block::kRuleCount, 0);
        return;
    }
    const pugi::xml_node root = documentRoot(document);
    if (!root)
        throw BuildError({.message = Msg::BuildNoRoot, .file = fileLabel(file)});
    const char* sectionName = settings_.dmxOutput ? access::kReadSection : access::kWriteSection;
    const pugi::xml_node section = root.child(sectionName);
    if (!section)
        throw BuildError(
            {.message = Msg::BuildNoSection, .file = fileLabel(file), .value = sectionName});
    // Row numbers are 1-based positions among all child nodes of the section, including ones
    // isCompiled later skips.
    std::vector<pugi::xml_node> rows;
    for (pugi::xml_node row = section.first_child(); row; row = row.next_sibling())
        rows.push_back(row);
    ReadRuleRows(fileLabel(file), static_cast<int>(rows.size()), [&](int row) {
        // rowAt takes 1-based rows, hence the minus one.
        return RuleAttributes::of(rows[static_cast<std::size_t>(row - 1)]);
    });
}

void DeviceImageBuilder::ReadRuleRows(const std::string& fileName, int rows,
                                      const std::function<RuleAttributes(int row)>& rowAt,
                                      UnfinishedRules unfinished)
{
    const char* sectionName = settings_.dmxOutput ? access::kReadSection : access::kWriteSection;
    ruleSection_ = sectionName;
    std::uint32_t count = 0;
    RowPlace place{fileName, sectionName, 0};
    for (int row = 1; row <= rows; ++row) {
        place.row = row;
        const RuleAttributes attributes = rowAt(row);
        // Skipped rows take no slot, so slot and row numbers drift apart; ruleRows_ maps each slot
        // back to its row.
        if (!isCompiled(attributes))
            continue;
        // Checked only when another row qualifies, so a table with exactly kRuleSlots compiled
        // rows still fits.
        if (count == kRuleSlots)
            throw BuildError({.message = Msg::BuildTooManyRules,
                              .file = fileName,
                              .section = sectionName,
                              .value = std::to_string(kRuleSlots)});
        try {
            ruleTable_[count] = settings_.dmxOutput ? compileReadRow(attributes, place)
                                                    : compileWriteRow(attributes, place);
        } catch (const BuildError&) {
            // In LeaveOut mode a row that fails to compile takes no slot and is absent from
            // ruleRows_.
            if (unfinished == UnfinishedRules::EndTheBuild)
                throw;
            continue;
        }
        ++count;
        ruleRows_.push_back(row);
    }
    // Written once at the end, so on a thrown error the count keeps its earlier value.
    putU32(parameterBlock_, block::kRuleCount, count);
}

void DeviceImageBuilder::AppendParameterBlock()
{
    // The checksum is computed last, over the finished block.
    encodeSettings(settings_, parameterBlock_);
    putU32(parameterBlock_, block::kChecksum, blockChecksum(parameterBlock_));
    bank1Image_.insert(bank1Image_.end(), parameterBlock_.begin(), parameterBlock_.end());
}

void DeviceImageBuilder::AppendDmxDefaults()
{
    // The DMX defaults open bank 2, and the rule records follow at offset kDmxChannelSlots.
    bank2Image_.insert(bank2Image_.end(), dmxDefaultBytes_.begin(), dmxDefaultBytes_.end());
}

void DeviceImageBuilder::AppendRuleTable()
{
    const std::size_t start = bank2Image_.size();
    // Every slot is serialised, unused ones from the default RuleRecord set by Reset, so bank 2
    // has the same length each build.
    bank2Image_.resize(start + kRuleSlots * kRuleRecordSize);
    for (std::size_t slot = 0; slot < kRuleSlots; ++slot)
        serializeRuleRecord(ruleTable_[slot],
                            std::span<std::uint8_t, kRuleRecordSize>(bank2Image_.data() + start +
                                                                         slot * kRuleRecordSize,
                                                                     kRuleRecordSize));
}

std::optional<Problem> DeviceImageBuilder::WriteDeviceImages(const fs::path& projectDir,
                                                             const PairWriteOptions& options) const
{
    // The text writeImagePair returns on failure becomes the problem's value.
    if (std::optional<std::string> failure =
            writeImagePair(projectDir, bank1Image_, bank2Image_, options))
        return Problem{.message = Msg::ImagesNotWritten, .value = *failure};
    return std::nullopt;
}

} // namespace telvan
