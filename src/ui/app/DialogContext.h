#pragma once
// What every dialog reads from the main window: the process-wide state, the texts and services.
#include "app/AppState.h"
#include "app/Services.h"
#include "lang/ULanguage.h"

namespace telvan {

struct DialogContext
{
    AppState& state;
    const LangStrings& strings;
    Services services;

    const std::string& text(int index) const { return strings[index]; }
};

} // namespace telvan
