#pragma once
// "Save rows as profile...": the selected rules of a table kept as a slave profile in the user's
// PROFILES, under a name and the slave model they describe.
#include "app/DialogContext.h"
#include "app/LanguageAware.h"
#include "files/ModbusAccessFile.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace telvan {

class SaveProfileDialog : public QDialog, public LanguageAware
{
    Q_OBJECT

public:
    // `rows` (from 1) of `table`, a table of `kind`.
    SaveProfileDialog(DialogContext context, AccessTableKind kind, CellTable table,
                      std::vector<int> rows, QWidget* parent);

    void retranslate() override;
    // Writes the profile; asks before replacing one of the user's of the same name. The dialog
    // closes once it is written, and says why when it is not.
    void save();

    QLineEdit* name() const { return name_; }
    QLineEdit* model() const { return model_; }
    QPushButton* saveButton() const { return save_; }

private:
    DialogContext context_;
    AccessTableKind kind_;
    CellTable table_;
    std::vector<int> rows_;
    QLabel* rowsLabel_;
    QLabel* nameLabel_;
    QLineEdit* name_;
    QLabel* modelLabel_;
    QLineEdit* model_;
    QPushButton* save_;
    QPushButton* cancel_;
};

// "4–9", "4, 6–8": rows as people read a list of them.
std::string rowListText(const std::vector<int>& rows);

} // namespace telvan
