// The input holds the three project files, split at the first two "\n----\n" lines.
#include "image/ByteWriter.h"
#include "image/DeviceImages.h"
#include "image/ParameterBlock.h"
#include "image/RuleRecordLayout.h"

#include "FuzzFile.h"

#include <numeric>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input is consumed from the front: each pass writes one file and drops it and its
    // separator.
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const char* names[] = {"ParGen.xml", "DMX_Default_Values.xml", "ModbusM_SetAccess.xml"};
    const std::filesystem::path folder = telvan::fuzz::scratchFolder();
    for (int file = 0; file < 3; ++file) {
        // Only the first two files end at a separator; the third takes all that is left,
        // separators included.
        const std::size_t split = file < 2 ? rest.find("\n----\n") : std::string_view::npos;
        const std::string_view part = rest.substr(0, split);
        telvan::fuzz::writeInput(names[file], reinterpret_cast<const std::uint8_t*>(part.data()),
                                 part.size());
        // The 6 skips the separator's own characters. For "A\n----\nB" ParGen.xml gets "A", the
        // DMX file "B" and the access file nothing.
        rest = split == std::string_view::npos ? std::string_view() : rest.substr(split + 6);
    }
    const telvan::ImageBuild build = telvan::buildImages(folder);
    // Inputs the build refuses are not checked further.
    if (build.problem())
        return 0;
    const std::vector<std::uint8_t>& bank1 = build.images.bank1;
    if (bank1.size() != telvan::kParameterBlockSize ||
        build.images.bank2.size() != telvan::kBank2Size)
        std::abort();
    // The first 2044 bytes of bank 1, summed as unsigned 32-bit, must equal the 32-bit value
    // stored at 2044.
    if (std::accumulate(bank1.begin(), bank1.begin() + 2044, std::uint32_t{0}) !=
        telvan::getU32(bank1, 2044))
        std::abort();
    // No more rules are sent than there are slots, and the count written into the block matches
    // them.
    if (build.loaded.configuration.sent.size() > telvan::kRuleSlots ||
        telvan::getU32(bank1, telvan::block::kRuleCount) != build.loaded.configuration.sent.size())
        std::abort();
    return 0;
}
