#include "model/Configuration.h"

#include "base/Paths.h"
#include "base/Text.h"
#include "base/XmlFile.h"
#include "files/ModbusAccessNames.h"
#include "image/ImageBuilder.h"
#include "image/RuleCompiler.h"
#include "lang/AddedTexts.h"

#include <algorithm>
#include <set>

namespace telvan {

namespace {

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The device's side: the values the builder encoded the images from, and the images.
void takeDeviceSide(const DeviceImageBuilder& builder, Configuration& configuration)
{
    const auto bank1 = builder.bank1();
    const auto bank2 = builder.bank2();
    configuration.bank1.assign(bank1.begin(), bank1.end());
    configuration.bank2.assign(bank2.begin(), bank2.end());
    const DeviceSettings& settings = builder.settings();
    configuration.settings = settings;
    configuration.dmxOutput = settings.dmxOutput;
    configuration.used = configuration.dmxOutput ? AccessTableKind::Read : AccessTableKind::Write;
    configuration.dmxChannels = settings.dmxChannels();
    configuration.line = settings.line();
    configuration.dmxDefaults = builder.dmxDefaults();

    const CellTable& table = configuration.tables.table(configuration.used);
    const int mnemonic = accessColumnOf(configuration.used, access::kMnemonic);
    const std::vector<int>& rows = builder.RuleRows();
    const std::span<const RuleRecord> records = builder.rules();
    for (std::size_t slot = 0; slot < rows.size() && slot < records.size(); ++slot) {
        const int row = rows[slot];
        configuration.sent.push_back(
            {.table = configuration.used,
             .row = row,
             .record = records[slot],
             .mnemonic = row < table.rows() ? table.at(mnemonic, row) : std::string()});
    }
}

Problem differs(const char* file, const char* attribute, std::string value, int row = 0)
{
    return {.message = Msg::DeviceValueDiffers,
            .severity = Severity::Warning,
            .file = file,
            .row = row,
            .attribute = attribute,
            .value = std::move(value)};
}

// A list index the device takes as it stands while the editor shows its default instead.
void compareListIndex(const std::optional<std::string>& text, std::size_t items,
                      const char* element, const std::string& deviceValue,
                      std::vector<Problem>& differences)
{
    if (!text)
        return;
    const std::optional<std::int32_t> index = parseInteger(*text);
    if (index && (*index < 0 || *index >= static_cast<std::int32_t>(items)))
        differences.push_back(
            differs(kParGenFileName, element, quoted(*text) + " -> " + deviceValue));
}

// A number the editor shows (as typed) that is not the one the device gets.
void compareNumber(const std::string& shown, long long device, const char* element,
                   std::vector<Problem>& differences)
{
    const std::optional<std::int32_t> value = parseInteger(trimView(shown));
    if (!value || *value != device)
        differences.push_back(
            differs(kParGenFileName, element, quoted(shown) + " -> " + std::to_string(device)));
}

// The fields of the communication editor against the parameter block: a missing element whose
// builder default is not the editor's, and texts the device reads otherwise.
void compareShownParameters(const Configuration& configuration, std::vector<Problem>& differences)
{
    const CommParameters& shown = configuration.parameters;
    const DeviceSettings& device = configuration.settings;
    if ((shown.serial == 0) != configuration.line.rs232)
        differences.push_back(
            differs(kParGenFileName, pargen::kSerial,
                    quoted(shown.serial >= 0 && shown.serial < static_cast<int>(kSerialItems.size())
                               ? kSerialItems[static_cast<std::size_t>(shown.serial)]
                               : "?") +
                        " -> " + kSerialItems[configuration.line.rs232 ? 0 : 1]));
    compareNumber(shown.dmxChannels, configuration.dmxChannels, pargen::kDmxChannels, differences);
    for (std::size_t byte = 0; byte < 4; ++byte) {
        compareNumber(shown.ip[byte], device.ip[byte], pargen::kIp[byte], differences);
        compareNumber(shown.mask[byte], device.mask[byte], pargen::kMask[byte], differences);
        if (shown.gatewayEnabled)
            compareNumber(shown.gateway[byte], device.gateway[byte], pargen::kGateway[byte],
                          differences);
    }
    compareNumber(shown.timeout, configuration.line.timeoutMs, pargen::kTimeout, differences);
    compareNumber(shown.cyclicDelay, configuration.line.cyclicDelayMs, pargen::kCyclicDelay,
                  differences);
}

void compareParGen(const ParGenContent& content, const Configuration& configuration,
                   std::vector<Problem>& differences)
{
    if (content.dmxDirection && *content.dmxDirection != "0" && *content.dmxDirection != "1")
        differences.push_back(
            {.message = Msg::DmxDirectionDiffers,
             .severity = Severity::Warning,
             .file = kParGenFileName,
             .attribute = pargen::kDmxDirection,
             .value = std::string(
                          kDmxDirectionItems[configuration.settings.dmxInChannels != 0 ? 0 : 1]) +
                      " (" + quoted(*content.dmxDirection) + ")"});
    const SerialLine& line = configuration.line;
    compareListIndex(content.baudRate, kBaudRates.size(), pargen::kBaudRate,
                     std::to_string(line.baudRate), differences);
    compareListIndex(content.parity, kParityItems.size(), pargen::kParity,
                     std::to_string(line.parity), differences);
    compareListIndex(content.stopBits, kStopBitsItems.size(), pargen::kStopBits,
                     std::to_string(configuration.settings.stopBitsCode), differences);
}

void compareDmxDefaults(const Configuration& configuration, std::vector<Problem>& differences)
{
    for (std::size_t channel = 0; channel < configuration.dmx.size(); ++channel) {
        const std::string& text = configuration.dmx[channel].defaultValue;
        const std::optional<std::int32_t> value = parseInteger(text);
        if (value && *value >= 0 && *value <= 255)
            continue;
        const int device = channel < kDmxChannelSlots ? configuration.dmxDefaults[channel] : 0;
        differences.push_back(differs(kDmxDefaultsFileName, dmxdefaults::kDefaultValue,
                                      quoted(text) + " -> " + std::to_string(device),
                                      static_cast<int>(channel) + 1));
    }
}

// Rules whose Enable reads as yes to a person (blanks around it, a small y) but not to the device,
// and types the checks accept that the device does not know.
void compareEnables(const Configuration& configuration, std::vector<Problem>& differences)
{
    std::set<int> sent;
    for (const SentRule& rule : configuration.sent)
        sent.insert(rule.row);
    const AccessTableKind kind = configuration.used;
    const CellTable& table = configuration.tables.table(kind);
    const int enable = accessColumnOf(kind, access::kEnable);
    const int rules = accessRuleCount(table, kind);
    const char* section =
        kind == AccessTableKind::Read ? access::kReadSection : access::kWriteSection;
    // A type the checks take (blanks around it) but the device does not: it sends function 0.
    const int type = accessColumnOf(kind, access::kType);
    for (const SentRule& rule : configuration.sent)
        if (rule.record.FunctionCode == 0 && rule.row < table.rows() &&
            isKnownRuleType(kind, table.at(type, rule.row)))
            differences.push_back({.message = Msg::DeviceValueDiffers,
                                   .severity = Severity::Warning,
                                   .file = kModbusAccessFileName,
                                   .section = section,
                                   .row = rule.row,
                                   .attribute = access::kType,
                                   .value = quoted(table.at(type, rule.row)) + " -> function 0"});
    for (int row = 1; row <= rules; ++row) {
        const std::string& text = table.at(enable, row);
        if (!sent.contains(row) && equalsIgnoreCaseAscii(trimView(text), "Y"))
            differences.push_back({.message = Msg::NotSentToDevice,
                                   .severity = Severity::Warning,
                                   .file = kModbusAccessFileName,
                                   .section = section,
                                   .row = row,
                                   .attribute = access::kEnable,
                                   .value = quoted(text)});
    }
}

void finish(DeviceImageBuilder& builder, std::optional<Problem> problem,
            const ParGenContent& content, bool parGenRead, Configuration& configuration)
{
    configuration.buildProblem = std::move(problem);
    if (!configuration.built())
        return;
    takeDeviceSide(builder, configuration);
    compareParGen(content, configuration, configuration.differences);
    // Without the file the editor and the device each take their own defaults; the editor writes
    // its own at the first save.
    if (parGenRead)
        compareShownParameters(configuration, configuration.differences);
    compareDmxDefaults(configuration, configuration.differences);
    compareEnables(configuration, configuration.differences);
}

} // namespace

RuleType ruleTypeOf(std::uint8_t functionCode)
{
    switch (functionCode) {
    case modbus::kReadCoils:
    case modbus::kWriteSingleCoil:
    case modbus::kWriteMultipleCoils:
        return RuleType::CoilStatus;
    case modbus::kReadDiscreteInputs:
        return RuleType::InputStatus;
    case modbus::kReadHoldingRegisters:
    case modbus::kWriteSingleRegister:
    case modbus::kWriteMultipleRegisters:
        return RuleType::HoldingRegister;
    case modbus::kReadInputRegisters:
        return RuleType::InputRegister;
    default:
        return RuleType::Unknown;
    }
}

bool SentRule::bits() const
{
    const RuleType kind = type();
    return kind == RuleType::CoilStatus || kind == RuleType::InputStatus;
}

Configuration configurationOf(const CommParameters& parameters, AccessTables tables,
                              const std::vector<DmxChannelRow>& dmx)
{
    Configuration configuration;
    configuration.parameters = parameters;
    configuration.tables = std::move(tables);
    configuration.dmx = dmx;
    DeviceImageBuilder builder;
    std::optional<Problem> problem = builder.BuildDeviceImages(
        parameters, dmx, configuration.tables, DeviceImageBuilder::UnfinishedRules::LeaveOut);
    finish(builder, std::move(problem), parGenContentOf(parameters), true, configuration);
    return configuration;
}

std::vector<SentRule> rulesOf(const CellTable& table, AccessTableKind kind)
{
    const int mnemonic = accessColumnOf(kind, access::kMnemonic);
    std::vector<SentRule> rules;
    for (CompiledRow& compiled : compileTableRules(table, kind))
        rules.push_back({.table = kind,
                         .row = compiled.row,
                         .record = compiled.record,
                         .mnemonic = table.at(mnemonic, compiled.row)});
    return rules;
}

SerialLine serialLineOf(const CommParameters& parameters)
{
    return interpretParGen(parGenContentOf(parameters)).line();
}

LoadedConfiguration loadConfiguration(const std::filesystem::path& folder)
{
    LoadedConfiguration loaded;
    Configuration& configuration = loaded.configuration;
    std::vector<Problem>& problems = loaded.problems;
    const ProjectFiles files = projectFilesIn(folder);
    const auto loadFailed = [&](const XmlLoad& load, const char* file) {
        if (load.status == FileRead::Unreadable || load.status == FileRead::Malformed)
            problems.push_back(loadProblem(load, file));
    };

    const ParGenRead parGen = readParGen(files.parGen);
    loadFailed(parGen.load, kParGenFileName);
    configuration.parameters = commParametersFrom(parGen.content);

    DmxDefaultsRead dmx = readDmxDefaultsFile(files.dmxDefaults, dmxChannelCountOf(parGen.content));
    if (dmx.status == FileRead::Unreadable || dmx.status == FileRead::Malformed)
        problems.push_back(loadProblem({dmx.status, dmx.reason}, kDmxDefaultsFileName));
    configuration.dmx = std::move(dmx.rows);

    // The access file, the largest, is parsed once for the tables and the images.
    pugi::xml_document accessDocument;
    const XmlLoad accessLoad = loadXmlFile(files.modbusAccess, accessDocument);
    AccessFileRead access =
        readModbusAccessDocument(accessLoad, accessDocument,
                                 pathToUtf8(files.modbusAccess.filename()), configuration.tables);
    for (std::vector<Problem>* found : {&access.errors, &access.warnings})
        for (Problem& problem : *found)
            problems.push_back(std::move(problem));

    DeviceImageBuilder builder;
    std::optional<Problem> problem = builder.BuildDeviceImages(files, accessLoad, accessDocument);
    finish(builder, std::move(problem), parGen.content, static_cast<bool>(parGen.load),
           configuration);
    return loaded;
}

} // namespace telvan
