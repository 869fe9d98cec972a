#pragma once
// The dialog that creates a new configuration folder and makes it the active one.
#include "app/DialogContext.h"
#include "app/LanguageAware.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace telvan {

class TitlePanel;

class NewConfigurationDialog : public QDialog, public LanguageAware
{
    Q_OBJECT

public:
    NewConfigurationDialog(DialogContext context, QWidget* parent);

    void retranslate() override;
    void Btn_OKClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    DialogContext context_;
    TitlePanel* title_;
    QLabel* label1_;
    QLineEdit* name_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace telvan
