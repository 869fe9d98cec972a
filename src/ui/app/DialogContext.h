#pragma once
// What every dialog reads from the main window: the process-wide state, the texts and services.
#include "app/AppState.h"
#include "app/Services.h"
#include "base/Paths.h"
#include "lang/AddedTexts.h"
#include "lang/ULanguage.h"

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
    // What to do with a window's unsaved changes: Save, Discard changes or Keep editing.
    UnsavedChoice askAboutUnsavedChanges() const
    {
        return services.boxes.unsavedChanges(text(Msg::UnsavedQuestion), text(Msg::UnsavedSave),
                                             text(Msg::UnsavedDiscard),
                                             text(Msg::UnsavedKeepEditing));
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
