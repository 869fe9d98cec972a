#pragma once
// What every dialog reads from the main window: the process-wide state, the texts and services.
#include "app/AppState.h"
#include "app/Services.h"
#include "base/Paths.h"
#include "lang/AddedTexts.h"
#include "lang/TextTable.h"

#include <functional>

namespace telvan {

struct DialogContext
{
    AppState& state;
    const LangStrings& strings;
    Services services;

    const std::string& text(Msg id) const { return strings[id]; }

    // Tells the user why `file` could not be saved unless `saved`; returns whether it was.
    bool reportUnlessSaved(const SaveResult& saved, const std::filesystem::path& file) const
    {
        if (!saved)
            services.boxes.error(withFileName(saveProblemText(saved, strings), pathToUtf8(file)));
        return saved;
    }
    // Cancel, Escape and the close button of an editor: true when the window may close as it
    // is (nothing `changed`, or the user discards the changes). Save runs `save`, which closes
    // the window once saved; Keep editing keeps it open.
    bool mayCloseWithoutSaving(bool changed, const std::function<void()>& save) const
    {
        if (!changed)
            return true;
        switch (services.boxes.unsavedChanges(text(Msg::UnsavedQuestion), text(Msg::UnsavedSave),
                                              text(Msg::UnsavedDiscard),
                                              text(Msg::UnsavedKeepEditing))) {
        case UnsavedChoice::Save:
            save();
            return false;
        case UnsavedChoice::Discard:
            return true;
        case UnsavedChoice::KeepEditing:
            break;
        }
        return false;
    }
    // Tells the user why `file` could not be loaded, when it exists but could not; the editor
    // then shows its defaults.
    void reportLoadProblem(FileRead status, const std::string& reason,
                           const std::filesystem::path& file) const
    {
        if (status == FileRead::Unreadable || status == FileRead::Malformed)
            services.boxes.error(
                withFileName(editorLoadProblemText({status, reason}, strings), pathToUtf8(file)));
    }
};

} // namespace telvan
