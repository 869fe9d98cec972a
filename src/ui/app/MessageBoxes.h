#pragma once
// The one way every window talks to the user in a message box.
#include "app/ImportPreview.h"

#include <string>

namespace telvan {

// What to do with changes a window has not saved.
enum class UnsavedChoice { Save, Discard, KeepEditing };

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // An error box with one OK button.
    virtual void error(const std::string& text) = 0;
    // A warning box with one OK button.
    virtual void warning(const std::string& text) = 0;
    // An information box with one OK button (an update that ended well, say).
    virtual void information(const std::string& text) = 0;
    // A confirmation box with Yes and No; true for Yes.
    virtual bool question(const std::string& text) = 0;
    // Asks what to do with unsaved changes, with three buttons of the given texts; Escape and the
    // box's close button keep editing.
    virtual UnsavedChoice unsavedChanges(const std::string& text, const std::string& save,
                                         const std::string& discard,
                                         const std::string& keepEditing) = 0;
    // Shows the rows a spreadsheet would bring into a table and asks how to take them; Escape and
    // the close button cancel.
    virtual ImportChoice importPreview(const ImportPreview& preview) = 0;
};

} // namespace telvan
