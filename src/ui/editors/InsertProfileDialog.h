#pragma once
// "Insert profile...": a slave profile chosen from the list, its rows shown, dropped after the
// table's rules for one slave (the lowest ID no rule names, proposed) from a first byte (the first
// free run of the data area that fits, proposed); refused with the checks' words while a row would
// fail or overlap another rule.
#include "app/DialogContext.h"
#include "app/LanguageAware.h"
#include "profile/ProfileLibrary.h"
#include "profile/ProfilePlacement.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace telvan {

class InsertProfileDialog : public QDialog, public LanguageAware
{
    Q_OBJECT

public:
    // For the table of `kind` as `tables` hold it now.
    InsertProfileDialog(DialogContext context, AccessTableKind kind, AccessTables tables,
                        QWidget* parent);

    void retranslate() override;
    // Places the chosen profile; when it can stand there the dialog closes with the placement
    // kept, else the refusal is said and the dialog stays.
    void insert();
    // What the dialog placed, once accepted.
    const std::optional<ProfilePlacement>& placement() const { return placement_; }

    QListWidget* profiles() const { return profiles_; }
    QTableWidget* rows() const { return rows_; }
    QLineEdit* slaveId() const { return slaveId_; }
    QSpinBox* firstByte() const { return firstByte_; }
    QLabel* modelLabel() const { return model_; }
    QLabel* summary() const { return summary_; }
    QPushButton* insertButton() const { return insert_; }

private:
    void showProfile();
    void showSummary();
    const SlaveProfile* chosen() const;

    DialogContext context_;
    AccessTableKind kind_;
    AccessTables tables_;
    std::vector<ProfileLoad> loaded_;
    std::optional<ProfilePlacement> placement_;
    QLabel* listLabel_;
    QListWidget* profiles_;
    QLabel* model_;
    QTableWidget* rows_;
    QLabel* slaveLabel_;
    QLineEdit* slaveId_;
    QLabel* firstByteLabel_;
    QSpinBox* firstByte_;
    QLabel* summary_;
    QPushButton* insert_;
    QPushButton* cancel_;
};

} // namespace telvan
