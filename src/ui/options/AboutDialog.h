#pragma once
// The about box: the program's codes and versions and the maker's web address.
#include "app/DialogContext.h"

#include <QDialog>

#include <array>

class QLabel;

namespace telvan {

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    AboutDialog(DialogContext context, QWidget* parent);
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    DialogContext context_;
    QLabel* description_;
    QLabel* version_;
    QLabel* softwareCode_;
    QLabel* documentCode_;
    QLabel* languageVersion_;
    // The mode, the configurations, the settings file and the language folders.
    std::array<QLabel*, 4> folders_{};
};

} // namespace telvan
