/*
 * Builds a dialog that names the rows about to be saved and takes a profile name and a model text.
 * Save, or Return in either field, turns the table's chosen rows into a profile document and hands
 * it to saveProfile. The first attempt never replaces. When its only refusal is that the profile
 * exists, the user is asked, and a second attempt replaces. Any other refusal is shown in an error
 * box and the dialog stays open, while success accepts it.
 */
#include "editors/SaveProfileDialog.h"

#include "app/UiText.h"
#include "profile/ProfileLibrary.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace telvan {

// Groups the rows into runs where each value is one more than the one before, and prints each run
// as first–last or as a lone value. For example, {4, 6, 7, 8} gives "4" and then ", 6–8". An empty
// list gives an empty string, and a duplicate such as {5, 5} gives "5, 5".
std::string rowListText(const std::vector<int>& rows)
{
    std::string text;
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        // The separator goes only between runs, never before the first one.
        text += (text.empty() ? "" : ", ") + std::to_string(rows[first]);
        if (last > first)
            text += "\u2013" + std::to_string(rows[last]);
        first = last + 1;
    }
    return text;
}

SaveProfileDialog::SaveProfileDialog(DialogContext context, AccessTableKind kind, CellTable table,
                                     std::vector<int> rows, QWidget* parent)
    : QDialog(parent), context_(context), kind_(kind), table_(std::move(table)),
      rows_(std::move(rows)), rowsLabel_(new QLabel(this)), nameLabel_(new QLabel(this)),
      name_(new QLineEdit(this)), modelLabel_(new QLabel(this)), model_(new QLineEdit(this)),
      save_(new QPushButton(this)), cancel_(new QPushButton(this))
{
    setObjectName("TFSave_Profile");
    name_->setObjectName("E_Profile_Name");
    model_->setObjectName("E_Profile_Model");
    save_->setObjectName("Btn_Save");
    cancel_->setObjectName("Btn_Cancel");
    // With auto-default off, no button becomes the dialog's default, so Return in a field reaches
    // save() only through returnPressed.
    save_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    name_->setMaxLength(80);
    model_->setMaxLength(200);

    auto* fields = new QFormLayout;
    fields->addRow(nameLabel_, name_);
    fields->addRow(modelLabel_, model_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rowsLabel_);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setMinimumWidth(480);

    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(name_, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(model_, &QLineEdit::returnPressed, this, [this] { save(); });
    // Fills every text once the widgets exist, and runs again through LanguageAware whenever the
    // language changes.
    retranslate();
}

void SaveProfileDialog::retranslate()
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    // The title reuses the menu action's wording without its trailing "...".
    setWindowTitle(text(Msg::SaveRowsAsProfileAction).remove("..."));
    rowsLabel_->setText(text(Msg::ProfileRowsToSave) + qs(rowListText(rows_)));
    nameLabel_->setText(text(Msg::ProfileNameLabel));
    modelLabel_->setText(text(Msg::ProfileModelLabel).trimmed());
    save_->setText(text(Msg::ProfileSaveButton));
    cancel_->setText(text(Msg::ImportCancel));
}

void SaveProfileDialog::save()
{
    const ProfileFolders folders{context_.state.ProfilesDir, context_.state.ShippedProfileDir};
    const std::string name = toStd(name_->text());
    const std::string document =
        slaveProfileDocument(name, toStd(model_->text()), table_, kind_, rows_);
    // The false argument makes this first attempt refuse to overwrite an existing profile.
    std::optional<Problem> refused = saveProfile(folders, name, document, false);
    // A declined replace returns with no message, and the dialog stays open with its fields
    // intact.
    if (refused && refused->message == Msg::ProfileExists &&
        context_.services.boxes.question(context_.text(Msg::ProfileReplaceQuestion) + name))
        refused = saveProfile(folders, name, document, true);
    else if (refused && refused->message == Msg::ProfileExists)
        return;
    // Reached by any refusal other than "exists", or by a failed replacing save.
    if (refused) {
        context_.services.boxes.error(describe(*refused, context_.strings));
        return;
    }
    accept();
}

} // namespace telvan
