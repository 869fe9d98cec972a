// Two image pairs of any bytes compared as telvan-cli diff and the history compare them; the
// first four bytes cut the rest into the four images.
#include "image/ImageDiff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::span<const std::uint8_t> rest(data + 4, size - 4);
    std::span<const std::uint8_t> parts[4];
    for (int part = 0; part < 3; ++part) {
        // Each cut a share of what is left, so that the images can be as long as the input.
        const std::size_t length = rest.size() * data[part] / 255;
        parts[part] = rest.first(length);
        rest = rest.subspan(length);
    }
    parts[3] = rest;
    const telvan::ImageDiff diff = telvan::diffImages(parts[0], parts[1], parts[2], parts[3]);
    telvan::diffLines(diff);
    telvan::diffSummary(diff);
    return 0;
}
