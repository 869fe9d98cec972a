/*
 * Owns the main window and builds every other dialog on first request, each with the main window
 * as its parent. The constructor makes the main window, which runs the whole start-up, then hands
 * it one factory per dialog. Each factory calls the matching getter here, so a step button and
 * outside code get the same dialog object. Every getter goes through made, which creates the
 * dialog once, registers it for retranslation when it has a language order, and has it centred
 * when shown.
 */
#include "app/ProgramWindows.h"

#include "app/CentreOnShow.h"
#include "app/MainWindow.h"
#include "editors/AccessTableEditor.h"
#include "editors/CommunicationEditor.h"
#include "editors/DmxDefaultsEditor.h"
#include "options/AboutDialog.h"
#include "options/OptionsDialog.h"
#include "project/NewConfigurationDialog.h"
#include "project/NewFromDialog.h"
#include "project/OpenConfigurationDialog.h"
#include "site/SiteDialog.h"
#include "update/HistoryDialog.h"
#include "update/UpdateDialog.h"

#include <type_traits>

namespace telvan {

namespace {
// Not a language window: its texts are set at each showing.
constexpr int kNoLanguageOrder = -1;
} // namespace

ProgramWindows::ProgramWindows(const DataLocations& locations, Services services)
    : main_(std::make_unique<MainWindow>(locations, services))
{
    MainWindow& main = *main_;
    // The centring helper is given the main window, so it can only be made once main_ exists; made
    // later hands it each new dialog to watch.
    centre_ = new CentreOnShow(&main);
    // Each factory captures `this`, so the main window's buttons create dialogs through the
    // getters below; the main window is destroyed together with this object, since main_ holds it.
    main.setDialogs(
        {[this] { return &newConfigurationDialog(); },
         [this] { return &openConfigurationDialog(); }, [this] { return &dmxDefaultsEditor(); },
         [this] { return &communicationEditor(); }, [this] { return &accessTableEditor(); },
         [this] { return &updateDialog(); }, [this] { return &aboutDialog(); },
         [this] { return &optionsDialog(); }, [this] { return &historyDialog(); },
         [this] { return &siteDialog(); }, [this] { return &newFromDialog(); }});
}

template <class Dialog, class Make>
Dialog& ProgramWindows::made(Dialog*& slot, int languageOrder, Make make)
{
    // Only the first call builds the dialog; later calls return the same one and ignore
    // languageOrder and make.
    if (!slot) {
        // The main window's start-up has loaded the texts the dialog takes now.
        slot = make(main_->dialogContext());
        // Checked at compile time: for a dialog not derived from LanguageAware the branch is
        // dropped, because the pointer could not be passed as a LanguageAware*.
        if constexpr (std::is_base_of_v<LanguageAware, Dialog>)
            if (languageOrder != kNoLanguageOrder)
                main_->registerLanguageWindow(slot, languageOrder);
        centre_->watch(slot);
    }
    return *slot;
}

// The language windows take their texts again in the order of their numbers.
NewConfigurationDialog& ProgramWindows::newConfigurationDialog()
{
    // Order 0 makes this dialog the first to take its texts again; orders 0 to 5 go to the six
    // registered dialogs.
    return made(newConfigurationDialog_, 0,
                [&](DialogContext c) { return new NewConfigurationDialog(c, main_.get()); });
}

OpenConfigurationDialog& ProgramWindows::openConfigurationDialog()
{
    return made(openConfigurationDialog_, 1,
                [&](DialogContext c) { return new OpenConfigurationDialog(c, main_.get()); });
}

OptionsDialog& ProgramWindows::optionsDialog()
{
    // The options dialog gets the main window's strings and a callback to applyLanguage, so a
    // language chosen there reaches the main window.
    return made(optionsDialog_, 2, [&](DialogContext c) {
        MainWindow* main = main_.get();
        return new OptionsDialog(
            c, main->strings(), [main] { main->applyLanguage(); }, main);
    });
}

DmxDefaultsEditor& ProgramWindows::dmxDefaultsEditor()
{
    return made(dmxDefaultsEditor_, 3,
                [&](DialogContext c) { return new DmxDefaultsEditor(c, main_.get()); });
}

CommunicationEditor& ProgramWindows::communicationEditor()
{
    return made(communicationEditor_, 4,
                [&](DialogContext c) { return new CommunicationEditor(c, main_.get()); });
}

AccessTableEditor& ProgramWindows::accessTableEditor()
{
    return made(accessTableEditor_, 5,
                [&](DialogContext c) { return new AccessTableEditor(c, main_.get()); });
}

UpdateDialog& ProgramWindows::updateDialog()
{
    // With kNoLanguageOrder, made skips registration, so a language change does not touch this
    // dialog.
    return made(updateDialog_, kNoLanguageOrder,
                [&](DialogContext c) { return new UpdateDialog(c, main_.get()); });
}

AboutDialog& ProgramWindows::aboutDialog()
{
    return made(aboutDialog_, kNoLanguageOrder,
                [&](DialogContext c) { return new AboutDialog(c, main_.get()); });
}

HistoryDialog& ProgramWindows::historyDialog()
{
    return made(historyDialog_, kNoLanguageOrder,
                [&](DialogContext c) { return new HistoryDialog(c, main_.get()); });
}

SiteDialog& ProgramWindows::siteDialog()
{
    return made(siteDialog_, kNoLanguageOrder,
                [&](DialogContext c) { return new SiteDialog(c, main_.get()); });
}

NewFromDialog& ProgramWindows::newFromDialog()
{
    return made(newFromDialog_, kNoLanguageOrder,
                [&](DialogContext c) { return new NewFromDialog(c, main_.get()); });
}

// Defaulted here, where MainWindow is a complete type, so the unique_ptr can delete it; the
// dialogs themselves are not deleted here.
ProgramWindows::~ProgramWindows() = default;

} // namespace telvan
