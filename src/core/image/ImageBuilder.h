#pragma once
// The device image builder: ParGen.xml, DMX_Default_Values.xml and ModbusM_SetAccess.xml become
// bank1.bin (the parameter block) and bank2.bin (DMX defaults and compiled Modbus rules).
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessFile.h"
#include "files/ParGenFile.h"
#include "image/DeviceSettings.h"
#include "image/ImagePairWriter.h"
#include "image/ParameterBlock.h"
#include "image/RuleCompiler.h"
#include "image/RuleRecord.h"
#include "lang/Problem.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace telvan {

struct ProjectFiles
{
    std::filesystem::path parGen;
    std::filesystem::path dmxDefaults;
    std::filesystem::path modbusAccess;
};

// The three files of the configuration folder `projectDir`.
ProjectFiles projectFilesIn(const std::filesystem::path& projectDir);

// True when `folder` is a configuration: it holds one of the three project files, or only a bin
// folder that is empty or holds the two images (a configuration just created).
bool holdsConfiguration(const std::filesystem::path& folder);

class DeviceImageBuilder
{
public:
    DeviceImageBuilder();

    // Builds both images in memory from the files, afresh each time. On failure returns the
    // problem that stopped it, and the images must not be written.
    std::optional<Problem> BuildDeviceImages(const ProjectFiles& files);
    // The same with the access file already loaded by `loadXmlFile` (it is read once for the
    // editors' tables and the images).
    std::optional<Problem> BuildDeviceImages(const ProjectFiles& files, const XmlLoad& accessLoad,
                                             const pugi::xml_document& accessDocument);
    // The same from what the editors hold, as if they had saved it. While a table is being
    // edited, its rules that cannot be compiled yet may be left out instead of ending the build
    // (the editor's checks name them).
    enum class UnfinishedRules { EndTheBuild, LeaveOut };
    std::optional<Problem>
    BuildDeviceImages(const CommParameters& parameters, const std::vector<DmxChannelRow>& dmx,
                      const AccessTables& tables,
                      UnfinishedRules unfinished = UnfinishedRules::EndTheBuild);

    // Writes bin/bank1.bin and bin/bank2.bin in `projectDir` as one pair (creating bin when
    // missing); returns the problem when they could not be written, and bin is unchanged.
    std::optional<Problem> WriteDeviceImages(const std::filesystem::path& projectDir,
                                             const PairWriteOptions& options = {}) const;

    std::span<const std::uint8_t> bank1() const { return bank1Image_; }
    std::span<const std::uint8_t> bank2() const { return bank2Image_; }
    bool DmxIsOutput() const { return settings_.dmxOutput; }
    // What the images were encoded from: the settings, the DMX defaults and the rules (the
    // first RuleCount of the table).
    const DeviceSettings& settings() const { return settings_; }
    const std::array<std::uint8_t, kDmxChannelSlots>& dmxDefaults() const
    {
        return dmxDefaultBytes_;
    }
    std::span<const RuleRecord> rules() const
    {
        return std::span<const RuleRecord>(ruleTable_).first(RuleCount());
    }
    std::uint32_t RuleCount() const;
    // The table the rules came from (its section name) and the 1-based row of each used slot.
    const std::string& RuleSection() const { return ruleSection_; }
    const std::vector<int>& RuleRows() const { return ruleRows_; }

private:
    // Resets, reads the sources (a BuildError ends the build with its problem), then appends.
    std::optional<Problem> Build(const std::function<void()>& readSources);
    void Reset();
    void ReadCommParameters(const ParGenContent& content);
    void ReadDmxDefaults(const std::vector<DmxRowContent>& rows);
    void ReadRules(const std::filesystem::path& file, const XmlLoad& load,
                   const pugi::xml_document& document);
    // Compiles rows 1 to `rows` of the section the DMX direction picks, the enabled ones.
    void ReadRuleRows(const std::string& fileName, int rows,
                      const std::function<RuleAttributes(int row)>& rowAt,
                      UnfinishedRules unfinished = UnfinishedRules::EndTheBuild);
    void AppendParameterBlock();
    void AppendDmxDefaults();
    void AppendRuleTable();

    DeviceSettings settings_;
    ParameterBlock parameterBlock_{};
    std::array<std::uint8_t, kDmxChannelSlots> dmxDefaultBytes_{};
    std::array<RuleRecord, kRuleSlots> ruleTable_{};
    std::string ruleSection_;
    std::vector<int> ruleRows_;
    std::vector<std::uint8_t> bank1Image_;
    std::vector<std::uint8_t> bank2Image_;
};

} // namespace telvan
