#include "app/ProgramWindows.h"

#include "app/UTelvanoFirmWare.h"
#include "editors/UDMXDefVal.h"
#include "editors/UParGen2.h"
#include "editors/USetAccess.h"
#include "project/UNew_Project.h"
#include "project/UOpenConf.h"
#include "update/UBoot.h"

namespace telvan {

ProgramWindows::ProgramWindows(const std::filesystem::path& appDir, Services services)
    : main_(std::make_unique<TFTelvanoFirmWare>(appDir, services))
{
    // The main window's start-up has loaded the texts every other window takes now.
    TFTelvanoFirmWare& main = *main_;
    newProject_ = new TFNew_Project(main.dialogContext(), &main);
    openConf_ = new TFOpenConf(main.dialogContext(), &main);
    dmxDefVal_ = new TFDMXDefVal(main.dialogContext(), &main);
    boot_ = new TFBoot(main.dialogContext(), &main);
    parGen_ = new TFParGen2(main.dialogContext(), &main);
    setAccess_ = new TFSetAccess(main.dialogContext(), &main);
    for (LanguageAware* window : std::initializer_list<LanguageAware*>{
             newProject_, openConf_, dmxDefVal_, parGen_, setAccess_})
        main.registerLanguageWindow(window);
    main.setDialogs({newProject_, openConf_, dmxDefVal_, parGen_, setAccess_, boot_});
}

ProgramWindows::~ProgramWindows() = default;

} // namespace telvan
