#pragma once
// "New from...": the next configuration made from another of the site, its files copied at the
// next free device address, which the user may change before it is made.
#include "app/DialogContext.h"
#include "app/LanguageAware.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace telvan {

class NewFromDialog : public QDialog, public LanguageAware
{
    Q_OBJECT

public:
    NewFromDialog(DialogContext context, QWidget* parent);

    void retranslate() override;
    // Makes the copy; on success it becomes the open configuration and the dialog closes.
    void makeCopy();

    QComboBox* source() const { return source_; }
    QLineEdit* name() const { return name_; }
    QLineEdit* address() const { return address_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void proposeAddress();

    DialogContext context_;
    QLabel* sourceLabel_;
    QComboBox* source_;
    QLabel* nameLabel_;
    QLineEdit* name_;
    QLabel* addressLabel_;
    QLineEdit* address_;
    QLabel* note_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

} // namespace telvan
