/*
 * Builds a fixed-size dialog with a title panel, a name field and OK and Cancel buttons, and turns
 * the typed name into a new configuration through createConfiguration. Each showing empties the
 * field and gives it focus. OK, or Enter in the field, runs Btn_OKClick. That method keeps the
 * dialog open behind an error box when a Problem comes back, and accepts it otherwise. The texts
 * come from the context's message table in retranslate, which the constructor calls once.
 */
#include "project/NewConfigurationDialog.h"

#include "app/TitlePanel.h"
#include "app/UiText.h"
#include "project/ProjectFolders.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace telvan {

NewConfigurationDialog::NewConfigurationDialog(DialogContext context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      context_(context), title_(new TitlePanel(qs(context.state.SoftwareCode), this)),
      label1_(new QLabel(this)), name_(new QLineEdit(this)), ok_(new QPushButton(this)),
      cancel_(new QPushButton(this))
{
    setObjectName("TFNew_Project");
    // The fixed 331 by 162 size matches the absolute geometries below. The title panel spans the
    // whole 331 width, and everything else sits between x = 12 and 319 (12 + 307). Cancel ends
    // there (219 + 100), with an 8-pixel gap after OK (111 + 100 = 211).
    setFixedSize(331, 162);
    title_->setGeometry(0, 0, 331, kTitlePanelHeight);
    label1_->setObjectName("Label1");
    label1_->setGeometry(12, 76, 307, 16);
    name_->setObjectName("E_New_Proj");
    name_->setGeometry(12, 94, 307, 24);
    ok_->setObjectName("Btn_OK");
    ok_->setGeometry(111, 128, 100, 28);
    cancel_->setObjectName("Btn_Cancel");
    cancel_->setGeometry(219, 128, 100, 28);
    // Enter in the name field is handled by the field alone, so OK never runs twice.
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, [this] { Btn_OKClick(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(name_, &QLineEdit::returnPressed, this, [this] { Btn_OKClick(); });
    retranslate();
}

void NewConfigurationDialog::retranslate()
{
    setWindowTitle(qs(context_.text(Msg::NewProjectTitle)));
    title_->descriptionLabel()->setText(qs(context_.text(Msg::NewProjectDescription)));
    label1_->setText(qs(context_.text(Msg::NewProjectNameLabel)));
    ok_->setText(qs(context_.text(Msg::NewProjectOk)));
    ok_->setToolTip(qs(context_.text(Msg::NewProjectOkHint)));
    cancel_->setText(qs(context_.text(Msg::NewProjectCancel)));
    cancel_->setToolTip(qs(context_.text(Msg::NewProjectCancelHint)));
    name_->setToolTip(qs(context_.text(Msg::NewProjectNameHint)));
}

void NewConfigurationDialog::showEvent(QShowEvent* event)
{
    // Emptying the field on every showing means a name typed before a cancel does not come back
    // next time.
    name_->clear();
    name_->setFocus();
    QDialog::showEvent(event);
}

void NewConfigurationDialog::Btn_OKClick()
{
    // A returned Problem means nothing was made. It is described in the current strings, and the
    // dialog stays open so the name can be corrected.
    if (const std::optional<Problem> problem =
            createConfiguration(context_.state, toStd(name_->text()))) {
        context_.services.boxes.error(describe(*problem, context_.strings));
        return;
    }
    accept();
}

} // namespace telvan
