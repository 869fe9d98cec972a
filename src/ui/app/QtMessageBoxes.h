#pragma once
#include "app/MessageBoxes.h"
#include "lang/TextTable.h"

namespace telvan {

// Message boxes as QMessageBox, over the window that is active at the moment.
class QtMessageBoxes : public MessageBoxes
{
public:
    // The texts of Yes and No follow the program's language (the strings are read at each box).
    void useTexts(const LangStrings& strings) { strings_ = &strings; }

    void error(const std::string& text) override;
    void warning(const std::string& text) override;
    void information(const std::string& text) override;
    bool question(const std::string& text) override;
    UnsavedChoice unsavedChanges(const std::string& text, const std::string& save,
                                 const std::string& discard,
                                 const std::string& keepEditing) override;
    ImportChoice importPreview(const ImportPreview& preview) override;

private:
    const LangStrings* strings_ = nullptr;
};

} // namespace telvan
