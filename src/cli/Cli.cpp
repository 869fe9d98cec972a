#include "Cli.h"

#include "JsonWriter.h"
#include "app/FileIo.h"
#include "app/Paths.h"
#include "image/ImageInspector.h"
#include "image/ParameterBlock.h"
#include "image/USaveBincc.h"

#include <filesystem>
#include <span>

namespace telvan::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: telvan-cli build PROJECT_DIR\n"
    "       telvan-cli inspect [--json] FILE...\n"
    "\n"
    "build    compiles ParGen.xml, DMX_Default_Values.xml and ModbusM_SetAccess.xml of\n"
    "         PROJECT_DIR into PROJECT_DIR/bin/bank1.bin and bank2.bin, as Update Device does\n"
    "inspect  decodes bank1.bin (parameter block) or bank2.bin (DMX defaults and rules),\n"
    "         told apart by their size; --json prints the same as JSON\n";

int build(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.size() != 1) {
        err << kUsage;
        return 2;
    }
    const fs::path projectDir = pathFromUtf8(arguments[0]);
    if (!isDirectory(projectDir)) {
        err << "telvan-cli: no such folder: " << arguments[0] << '\n';
        return 1;
    }
    DeviceImageBuilder builder;
    std::optional<std::string> error = builder.BuildDeviceImages(projectFilesIn(projectDir));
    if (!error)
        error = builder.WriteDeviceImages(projectDir);
    if (error) {
        err << "telvan-cli: " << *error << '\n';
        return 1;
    }
    const Bank1Report bank1 = inspectBank1(builder.bank1());
    out << "rules: " << builder.RuleCount() << ", checksum: " << bank1.storedChecksum << '\n';
    return 0;
}

std::string bank1Text(const Bank1Report& report)
{
    std::string text = "parameter block (bank1.bin)\n";
    for (const NamedValue& field : report.fields)
        text += "  " + field.name + ": " + field.value + "\n";
    text += "  BlockChecksum: " + std::to_string(report.storedChecksum) +
            (report.storedChecksum == report.computedChecksum
                 ? " (correct)\n"
                 : " (WRONG: the bytes sum to " + std::to_string(report.computedChecksum) + ")\n");
    for (const ReservedDifference& difference : report.reservedDifferences)
        text += "  reserved byte " + std::to_string(difference.offset) + ": " +
                std::to_string(difference.actual) + " (default " +
                std::to_string(difference.expected) + ")\n";
    return text;
}

std::string bank1Json(const Bank1Report& report)
{
    JsonObject fields;
    for (const NamedValue& field : report.fields)
        fields.add(field.name, field.value);
    std::string reserved = "[";
    for (const ReservedDifference& difference : report.reservedDifferences)
        reserved += (reserved.size() > 1 ? "," : "") +
                    JsonObject()
                        .add("offset", difference.offset)
                        .add("default", std::uint64_t{difference.expected})
                        .add("actual", std::uint64_t{difference.actual})
                        .str();
    return JsonObject()
        .add("kind", "bank1")
        .addRaw("fields", fields.str())
        .add("checksum", std::uint64_t{report.storedChecksum})
        .add("checksumCorrect", report.storedChecksum == report.computedChecksum)
        .addRaw("reservedDifferences", reserved + "]")
        .str();
}

std::string ruleLine(const RuleSlot& slot)
{
    const RuleRecord& rule = slot.record;
    return "  slot " + std::to_string(slot.slot) + ": slave " + std::to_string(rule.SlaveId) +
           ", " + functionName(rule.FunctionCode) + ", address " + std::to_string(rule.Address) +
           ", points " + std::to_string(rule.NPoint) + ", poll " + std::to_string(rule.PollTime) +
           " ms, position " + std::to_string(rule.Position) + ", start bit " +
           std::to_string(rule.StartBit) + ", bytes " + std::to_string(rule.ByteCount) +
           ", options " + optionNames(rule.Options) + ", format " +
           dataFormatNames(rule.DataFormat) + ", operation " + operationName(rule.OperationCode) +
           ", topic " + std::to_string(rule.TopicIndex) + ", max errors " +
           std::to_string(rule.MaxError) + "\n";
}

std::string bank2Text(const Bank2Report& report)
{
    std::string text = "DMX defaults and rules (bank2.bin)\n";
    text += "  non-zero DMX defaults: " + std::to_string(report.nonZeroDefaults.size()) + "\n";
    for (const DmxDefault& value : report.nonZeroDefaults)
        text += "  channel " + std::to_string(value.channel) + ": " + std::to_string(value.value) +
                "\n";
    text += "  used rule slots: " + std::to_string(report.usedSlots.size()) + "\n";
    for (const RuleSlot& slot : report.usedSlots)
        text += ruleLine(slot);
    return text;
}

std::string bank2Json(const Bank2Report& report)
{
    std::string defaults = "[";
    for (const DmxDefault& value : report.nonZeroDefaults)
        defaults += (defaults.size() > 1 ? "," : "") +
                    JsonObject()
                        .add("channel", static_cast<std::uint64_t>(value.channel))
                        .add("value", std::uint64_t{value.value})
                        .str();
    std::string rules = "[";
    for (const RuleSlot& slot : report.usedSlots) {
        const RuleRecord& rule = slot.record;
        rules += (rules.size() > 1 ? "," : "") +
                 JsonObject()
                     .add("slot", slot.slot)
                     .add("slave", std::uint64_t{rule.SlaveId})
                     .add("function", std::uint64_t{rule.FunctionCode})
                     .add("functionName", functionName(rule.FunctionCode))
                     .add("address", std::uint64_t{rule.Address})
                     .add("points", std::uint64_t{rule.NPoint})
                     .add("pollTime", std::uint64_t{rule.PollTime})
                     .add("position", std::uint64_t{rule.Position})
                     .add("startBit", std::uint64_t{rule.StartBit})
                     .add("byteCount", std::uint64_t{rule.ByteCount})
                     .add("options", optionNames(rule.Options))
                     .add("dataFormat", dataFormatNames(rule.DataFormat))
                     .add("operation", operationName(rule.OperationCode))
                     .add("topic", std::uint64_t{rule.TopicIndex})
                     .add("maxError", std::uint64_t{rule.MaxError})
                     .str();
    }
    return JsonObject()
        .add("kind", "bank2")
        .addRaw("dmxDefaults", defaults + "]")
        .addRaw("rules", rules + "]")
        .str();
}

int inspect(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    const bool json = !arguments.empty() && arguments[0] == "--json";
    if (json)
        arguments.erase(arguments.begin());
    if (arguments.empty()) {
        err << kUsage;
        return 2;
    }
    int status = 0;
    std::string jsonItems;
    for (const std::string& name : arguments) {
        const std::optional<std::string> bytes = readFileBytes(pathFromUtf8(name), kBank2Size + 1);
        if (!bytes || isDirectory(pathFromUtf8(name))) {
            err << "telvan-cli: cannot read " << name << '\n';
            status = 1;
            continue;
        }
        const std::span<const std::uint8_t> image(
            reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
        std::string text;
        std::string item;
        if (image.size() == kParameterBlockSize) {
            const Bank1Report report = inspectBank1(image);
            text = bank1Text(report);
            item = bank1Json(report);
            if (report.storedChecksum != report.computedChecksum)
                status = 1;
        } else if (image.size() == kBank2Size) {
            const Bank2Report report = inspectBank2(image);
            text = bank2Text(report);
            item = bank2Json(report);
        } else {
            err << "telvan-cli: " << name << " is " << image.size() << " bytes; bank1.bin has "
                << kParameterBlockSize << " and bank2.bin " << kBank2Size << '\n';
            status = 1;
            continue;
        }
        if (json)
            jsonItems += (jsonItems.empty() ? "" : ",") +
                         JsonObject().add("file", name).addRaw("image", item).str();
        else
            out << name << ": " << text;
    }
    if (json)
        out << "[" << jsonItems << "]\n";
    return status;
}

} // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.empty()) {
        err << kUsage;
        return 2;
    }
    if (arguments[0] == "--help" || arguments[0] == "-h" ||
        (arguments.size() > 1 && arguments[1] == "--help")) {
        out << kUsage;
        return 0;
    }
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (arguments[0] == "build")
        return build(rest, out, err);
    if (arguments[0] == "inspect")
        return inspect(rest, out, err);
    err << "telvan-cli: unknown command: " << arguments[0] << '\n' << kUsage;
    return 2;
}

} // namespace telvan::cli
