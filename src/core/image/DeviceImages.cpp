/*
 * Encodes a loaded configuration into two byte images. bank1 is the parameter block holding the
 * settings, the device addresses of the two tables, the rule count and a checksum. bank2 holds the
 * DMX defaults followed by one record per rule. buildImages loads a folder and encodes only a
 * built configuration; writeDeviceImages writes both images as a pair and turns a failure text
 * into a problem.
 */
#include "image/DeviceImages.h"

#include "image/ByteWriter.h"
#include "image/ParameterBlock.h"
#include "image/RuleRecordLayout.h"
#include "lang/AddedTexts.h"

namespace telvan {

namespace {

// The settings' fields of the parameter block; the rest of it keeps the layout's defaults.
void encodeSettings(const DeviceSettings& settings, ParameterBlock& block)
{
    putU16(block, block::kDmxInChannels, settings.dmxInChannels);
    putU16(block, block::kDmxOutChannels, settings.dmxOutChannels);
    for (std::size_t byte = 0; byte < 4; ++byte) {
        block[block::kIpAddress + byte] = settings.ip[byte];
        block[block::kSubnetMask + byte] = settings.mask[byte];
        block[block::kGatewayAddress + byte] = settings.gateway[byte];
    }
    block[block::kModbusSerialRs232] = settings.rs232 ? 1 : 0;
    putU32(block, block::kModbusBaudRate, settings.baudRate);
    block[block::kModbusParity] = settings.parity;
    block[block::kModbusStopBits] = settings.stopBitsCode;
    // Data bits are always 8; no setting feeds them.
    block[block::kModbusDataBits] = 8;
    putU32(block, block::kModbusTimeout, settings.timeoutMs);
    putU32(block, block::kModbusCyclicDelay, settings.cyclicDelayMs);
}

} // namespace

DeviceImages encodeImages(const Configuration& configuration)
{
    ParameterBlock block{};
    // The reset comes first so that every field not set below keeps the layout's defaults.
    ResetParameterBlock(block);
    putU32(block, block::kDmxDefaultsAddress, kDmxDefaultsDeviceAddress);
    putU32(block, block::kRuleTableAddress, kRuleTableDeviceAddress);
    encodeSettings(configuration.settings, block);
    putU32(block, block::kRuleCount, static_cast<std::uint32_t>(configuration.sent.size()));
    // The checksum is computed last, over the block as every other field left it; a field written
    // after it would not be covered.
    putU32(block, block::kChecksum, blockChecksum(block));

    DeviceImages images;
    images.bank1.assign(block.begin(), block.end());
    // Zero-filled to its full size, so unused rule slots stay zero.
    images.bank2.resize(kBank2Size);
    std::copy(configuration.dmxDefaults.begin(), configuration.dmxDefaults.end(),
              images.bank2.begin());
    // Slot n goes at kDmxChannelSlots + n * kRuleRecordSize, after the DMX defaults; at most
    // kRuleSlots records are written.
    for (std::size_t slot = 0; slot < configuration.sent.size() && slot < kRuleSlots; ++slot)
        serializeRuleRecord(
            configuration.sent[slot].record,
            std::span<std::uint8_t, kRuleRecordSize>(
                images.bank2.data() + kDmxChannelSlots + slot * kRuleRecordSize, kRuleRecordSize));
    return images;
}

ImageBuild buildImages(const std::filesystem::path& folder)
{
    ImageBuild build{.loaded = loadConfiguration(folder), .images = {}};
    // When the configuration is not built, the images stay empty and problem() tells why.
    if (build.loaded.configuration.built())
        build.images = encodeImages(build.loaded.configuration);
    return build;
}

std::optional<Problem> writeDeviceImages(const std::filesystem::path& projectDir,
                                         const DeviceImages& images,
                                         const PairWriteOptions& options)
{
    if (std::optional<std::string> failure =
            writeImagePair(projectDir, images.bank1, images.bank2, options))
        return Problem{.message = Msg::ImagesNotWritten, .value = *failure};
    return std::nullopt;
}

} // namespace telvan
