#pragma once
// The device's two images encoded from a configuration: bank1.bin (the parameter block) and
// bank2.bin (the DMX defaults and the rule table).
#include "image/ImagePairWriter.h"
#include "lang/Problem.h"
#include "model/Configuration.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace telvan {

struct DeviceImages
{
    std::vector<std::uint8_t> bank1;
    std::vector<std::uint8_t> bank2;
};

// The images the device gets for `configuration`, which must be built (its device side read
// without a problem).
DeviceImages encodeImages(const Configuration& configuration);

// The configuration in `folder` as loadConfiguration reads it, and its images when it is built.
struct ImageBuild
{
    LoadedConfiguration loaded;
    DeviceImages images;

    // What stopped the images: a file that cannot be read, a rule that cannot be compiled.
    const std::optional<Problem>& problem() const { return loaded.configuration.buildProblem; }
};
ImageBuild buildImages(const std::filesystem::path& folder);

// Writes bin/bank1.bin and bin/bank2.bin in `projectDir` as one pair (creating bin when
// missing); returns the problem when they could not be written, and bin is unchanged.
std::optional<Problem> writeDeviceImages(const std::filesystem::path& projectDir,
                                         const DeviceImages& images,
                                         const PairWriteOptions& options = {});

} // namespace telvan
