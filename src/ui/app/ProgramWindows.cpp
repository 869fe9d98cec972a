#include "app/ProgramWindows.h"

#include "app/UTelvanoFirmWare.h"

namespace telvan {

ProgramWindows::ProgramWindows(const std::filesystem::path& appDir, Services services)
    : main_(std::make_unique<TFTelvanoFirmWare>(appDir, services))
{
}

ProgramWindows::~ProgramWindows() = default;

} // namespace telvan
