#include "app/ProgramWindows.h"

#include "app/CentreOnShow.h"
#include "app/UTelvanoFirmWare.h"
#include "editors/UDMXDefVal.h"
#include "editors/UParGen2.h"
#include "editors/USetAccess.h"
#include "options/UAbout.h"
#include "options/USoftOptions.h"
#include "project/UNew_Project.h"
#include "project/UOpenConf.h"
#include "update/HistoryDialog.h"
#include "update/UBoot.h"

namespace telvan {

ProgramWindows::ProgramWindows(const DataLocations& locations, Services services)
    : main_(std::make_unique<TFTelvanoFirmWare>(locations, services))
{
    // The main window's start-up has loaded the texts every other window takes now.
    TFTelvanoFirmWare& main = *main_;
    const DialogContext context = main.dialogContext();
    newProject_ = new TFNew_Project(context, &main);
    openConf_ = new TFOpenConf(context, &main);
    about_ = new TFAbout(context, &main);
    softOptions_ = new TFSoftOptions(
        context, main.strings(), [&main] { main.Change_Language(); }, &main);
    dmxDefVal_ = new TFDMXDefVal(context, &main);
    boot_ = new TFBoot(context, &main);
    parGen_ = new TFParGen2(context, &main);
    setAccess_ = new TFSetAccess(context, &main);
    history_ = new HistoryDialog(context, &main);
    // The windows that take their texts again after a language change, in this order.
    for (LanguageAware* window : std::initializer_list<LanguageAware*>{
             newProject_, openConf_, softOptions_, dmxDefVal_, parGen_, setAccess_})
        main.registerLanguageWindow(window);
    main.setDialogs({newProject_, openConf_, dmxDefVal_, parGen_, setAccess_, boot_, about_,
                     softOptions_, history_});
    auto* centre = new CentreOnShow(&main);
    for (QWidget* window :
         std::initializer_list<QWidget*>{newProject_, openConf_, dmxDefVal_, parGen_, setAccess_,
                                         boot_, about_, softOptions_, history_})
        centre->watch(window);
}

ProgramWindows::~ProgramWindows() = default;

} // namespace telvan
