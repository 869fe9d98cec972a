#pragma once
// The DMX default values editor: one row per channel with its default value and mnemonic.
#include "app/DialogContext.h"
#include "app/LanguageAware.h"
#include "editors/DmxDefaultsFile.h"

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTableWidget;

namespace telvan {

class FrozenColumnTable;
class TitlePanel;

class TFDMXDefVal : public QDialog, public LanguageAware
{
    Q_OBJECT

public:
    TFDMXDefVal(DialogContext context, QWidget* parent);

    void Set_Lang() override;
    // Fills the grid from ParGen.xml's channel count and DMX_Default_Values.xml.
    void FormShow();
    void Btn_OKClick();
    bool Controllo_dati();

    std::vector<DmxChannelRow> rows() const;
    // Marks every default value that OK would refuse, with the problem as the cell's tool tip.
    void markProblems();
    FrozenColumnTable* grid() const { return grid_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setRows(const std::vector<DmxChannelRow>& rows);

    DialogContext context_;
    TitlePanel* title_;
    FrozenColumnTable* grid_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QStringList hintGrid_;
    std::vector<int> markedRows_;
    bool marking_ = false;
};

} // namespace telvan
