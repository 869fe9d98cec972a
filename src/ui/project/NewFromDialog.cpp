/*
 * Lets the user pick an existing configuration as the source, name the new one and edit the device
 * address it will get, then asks createConfigurationFrom to make it. The form is built with Qt
 * layouts rather than fixed geometry. Every showing reads the configuration list from ProjectsDir
 * again, with the combo's signals blocked, preselects the active configuration and calls
 * proposeAddress once itself. After that, every change of source proposes an address again. OK, or
 * Enter in either line edit, runs makeCopy, which accepts the dialog only when no Problem comes
 * back.
 */
#include "project/NewFromDialog.h"

#include "app/UiText.h"
#include "base/IpAddress.h"
#include "project/ProjectFolders.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace telvan {

NewFromDialog::NewFromDialog(DialogContext context, QWidget* parent)
    : QDialog(parent), context_(context), sourceLabel_(new QLabel(this)),
      source_(new QComboBox(this)), nameLabel_(new QLabel(this)), name_(new QLineEdit(this)),
      addressLabel_(new QLabel(this)), address_(new QLineEdit(this)), note_(new QLabel(this)),
      ok_(new QPushButton(this)), cancel_(new QPushButton(this))
{
    setObjectName("TFNew_From");
    source_->setObjectName("CB_Source");
    name_->setObjectName("E_New_Proj");
    address_->setObjectName("E_Address");
    note_->setWordWrap(true);
    ok_->setObjectName("Btn_OK");
    cancel_->setObjectName("Btn_Cancel");
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);

    auto* fields = new QFormLayout;
    fields->addRow(sourceLabel_, source_);
    fields->addRow(nameLabel_, name_);
    fields->addRow(addressLabel_, address_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(note_);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // Changing the source overwrites any address the user had already typed with a fresh proposal.
    connect(source_, &QComboBox::currentIndexChanged, this, [this] { proposeAddress(); });
    connect(ok_, &QPushButton::clicked, this, [this] { makeCopy(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(name_, &QLineEdit::returnPressed, this, [this] { makeCopy(); });
    connect(address_, &QLineEdit::returnPressed, this, [this] { makeCopy(); });
    retranslate();
}

void NewFromDialog::retranslate()
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    setWindowTitle(text(Msg::NewFromTitle));
    sourceLabel_->setText(text(Msg::NewFromSource));
    nameLabel_->setText(text(Msg::NewFromName));
    addressLabel_->setText(text(Msg::NewFromAddress));
    note_->setText(text(Msg::NewFromNote));
    ok_->setText(text(Msg::NewProjectOk));
    cancel_->setText(text(Msg::NewProjectCancel));
    name_->setToolTip(text(Msg::NewProjectNameHint));
}

void NewFromDialog::showEvent(QShowEvent* event)
{
    // retranslate runs on every showing as well as in the constructor, so texts always follow the
    // current language when the dialog opens.
    retranslate();
    // The site as it is now, the open configuration first in view.
    const QSignalBlocker quiet(source_);
    source_->clear();
    for (const std::string& existing : Load_Existing_Configuration(context_.state.ProjectsDir))
        source_->addItem(qs(existing));
    const int open = source_->findText(qs(activeConfigurationName(context_.state)));
    // When the active configuration is not in the list, findText gives -1 and the first entry is
    // chosen. With an empty list nothing becomes current, and OK stays disabled.
    source_->setCurrentIndex(open >= 0 ? open : 0);
    ok_->setEnabled(source_->count() > 0);
    name_->clear();
    proposeAddress();
    name_->setFocus();
    QDialog::showEvent(event);
}

void NewFromDialog::proposeAddress()
{
    // With no current entry, which happens only when the list is empty, the address field is
    // emptied rather than left with the last proposal.
    if (source_->currentIndex() < 0) {
        address_->clear();
        return;
    }
    // copyAddress receives the projects folder and the chosen source's folder, and
    // composeIpAddress turns its result into the text shown.
    address_->setText(qs(composeIpAddress(
        copyAddress(context_.state.ProjectsDir,
                    configurationFolder(context_.state, toStd(source_->currentText()))))));
}

void NewFromDialog::makeCopy()
{
    // Enter in a line edit still reaches makeCopy while OK is disabled, so an empty source list is
    // checked here as well.
    if (source_->currentIndex() < 0)
        return;
    // addressFields splits the typed address into four fields. These go to createConfigurationFrom
    // together with the name and the source folder.
    const std::array<std::string, 4> fields = addressFields(toStd(address_->text()));
    const std::filesystem::path from =
        configurationFolder(context_.state, toStd(source_->currentText()));
    if (const std::optional<Problem> problem =
            createConfigurationFrom(context_.state, toStd(name_->text()), from, fields)) {
        context_.services.boxes.error(describe(*problem, context_.strings));
        return;
    }
    accept();
}

} // namespace telvan
