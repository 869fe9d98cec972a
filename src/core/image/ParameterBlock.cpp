/*
 * Builds the default parameter block and computes the sum stored in its last field.
 */
#include "image/ParameterBlock.h"

#include "image/ByteWriter.h"

#include <numeric>

namespace telvan {

void ResetParameterBlock(ParameterBlock& block)
{
    block.fill(0);
    // Each reserved default is written at its own width; any width other than 4 or 2 is written as
    // a single byte.
    for (const ReservedDefault& field : kReservedDefaults) {
        if (field.width == 4)
            putU32(block, field.offset, field.value);
        else if (field.width == 2)
            putU16(block, field.offset, static_cast<std::uint16_t>(field.value));
        else
            putU8(block, field.offset, static_cast<std::uint8_t>(field.value));
    }
    const std::uint8_t defaultIp[4] = {192, 168, 2, 205};
    const std::uint8_t defaultMask[4] = {255, 255, 255, 0};
    for (std::size_t byte = 0; byte < 4; ++byte) {
        block[block::kIpAddress + byte] = defaultIp[byte];
        block[block::kSubnetMask + byte] = defaultMask[byte];
        block[block::kGatewayAddress + byte] = 255;
    }
    block[block::kModbusDataBits] = 8;
}

std::uint32_t blockChecksum(const ParameterBlock& block)
{
    // Sums bytes 0 to 2043 and leaves the checksum field out, which ResetParameterBlock leaves at
    // zero. The largest possible sum is 2044 × 255 = 521220, so a uint32 cannot overflow.
    return std::accumulate(block.begin(), block.begin() + block::kChecksum, std::uint32_t{0});
}

} // namespace telvan
