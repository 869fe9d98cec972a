#pragma once
// What every dialog reads from the main window: the process-wide state, the texts and services.
#include "app/AppState.h"
#include "app/Paths.h"
#include "app/Services.h"
#include "lang/AddedTexts.h"
#include "lang/ULanguage.h"

namespace telvan {

struct DialogContext
{
    AppState& state;
    const LangStrings& strings;
    Services services;

    const std::string& text(int index) const { return strings[index]; }

    // Tells the user that `file` could not be saved unless `saved`; returns `saved`.
    bool reportUnlessSaved(bool saved, const std::filesystem::path& file) const
    {
        if (!saved)
            services.boxes.error(withFileName(kFileNotSavedText, pathToUtf8(file)));
        return saved;
    }
    // Tells the user that `file` is no well-formed XML and the defaults are shown.
    void reportUnreadable(const std::filesystem::path& file) const
    {
        services.boxes.error(withFileName(kFileUnreadableText, pathToUtf8(file)));
    }
};

} // namespace telvan
