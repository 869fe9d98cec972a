#pragma once
// The dialog that lists the configuration folders and returns the chosen name.
#include "app/DialogContext.h"
#include "app/LanguageAware.h"

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListView;
class QStringListModel;
class QPushButton;

namespace telvan {

class TitlePanel;

class OpenConfigurationDialog : public QDialog, public LanguageAware
{
    Q_OBJECT

public:
    OpenConfigurationDialog(DialogContext context, QWidget* parent);

    void retranslate() override;
    // Lists the folders and preselects the active configuration, as every showing does.
    void FormShow();
    // The chosen configuration's name; kept between showings.
    const std::string& Name_Conf() const { return nameConf_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    DialogContext context_;
    TitlePanel* title_;
    QLabel* label1_;
    QStringListModel* names_;
    QListView* list_;
    QPushButton* ok_;
    QPushButton* cancel_;
    std::string nameConf_;
};

} // namespace telvan
