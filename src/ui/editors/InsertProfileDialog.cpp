/*
 * A dialog that lists every slave profile found in the profiles and shipped directories, each
 * loaded once at construction for the table's kind, and shows the chosen one's rows under a fixed
 * set of attribute columns. Changing the profile runs showProfile, which fills the rows, proposes
 * the first free byte and then calls showSummary. Editing the slave ID or first byte runs
 * showSummary alone, which decides whether Insert is enabled. insert hands the choice to
 * placeProfile on the dialog's own copy of the tables and accepts only when the placement
 * succeeds, keeping it for the caller.
 */
#include "editors/InsertProfileDialog.h"

#include "app/UiText.h"
#include "files/DeviceLimits.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>

namespace telvan {

namespace {

// The columns a profile's rows are shown with: what tells one point from another.
constexpr std::array kShownAttributes = {access::kType,     access::kAddress, access::kNPoint,
                                         access::kPollTime, access::kSwap,    access::kSwapWord,
                                         access::kMnemonic};

} // namespace

InsertProfileDialog::InsertProfileDialog(DialogContext context, AccessTableKind kind,
                                         AccessTables tables, QWidget* parent)
    : QDialog(parent), context_(context), kind_(kind), tables_(std::move(tables)),
      listLabel_(new QLabel(this)), profiles_(new QListWidget(this)), model_(new QLabel(this)),
      rows_(new QTableWidget(this)), slaveLabel_(new QLabel(this)), slaveId_(new QLineEdit(this)),
      firstByteLabel_(new QLabel(this)), firstByte_(new QSpinBox(this)), summary_(new QLabel(this)),
      insert_(new QPushButton(this)), cancel_(new QPushButton(this))
{
    setObjectName("TFInsert_Profile");
    profiles_->setObjectName("LB_Profiles");
    rows_->setObjectName("SG_Profile_Rows");
    slaveId_->setObjectName("E_Slave_ID");
    firstByte_->setObjectName("SE_First_Byte");
    insert_->setObjectName("Btn_Insert");
    cancel_->setObjectName("Btn_Cancel");
    // Neither button becomes the default, so Enter in a field doesn't press one.
    insert_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    model_->setWordWrap(true);
    summary_->setWordWrap(true);
    rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows_->setSelectionMode(QAbstractItemView::NoSelection);
    // The row height follows the font, with a few pixels of room.
    rows_->verticalHeader()->setDefaultSectionSize(rows_->fontMetrics().height() + 6);
    rows_->horizontalHeader()->setStretchLastSection(true);
    // The first byte is an offset into the data area, so it runs from 0 to kDataAreaBytes − 1.
    firstByte_->setRange(0, kDataAreaBytes - 1);
    slaveId_->setMaxLength(3);

    auto* list = new QVBoxLayout;
    list->addWidget(listLabel_);
    list->addWidget(profiles_);
    auto* fields = new QFormLayout;
    fields->addRow(slaveLabel_, slaveId_);
    fields->addRow(firstByteLabel_, firstByte_);
    list->addLayout(fields);
    auto* shown = new QVBoxLayout;
    shown->addWidget(model_);
    shown->addWidget(rows_, 1);
    shown->addWidget(summary_);
    auto* body = new QHBoxLayout;
    body->addLayout(list, 1);
    body->addLayout(shown, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(insert_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(980, 480);

    // A profile that fails to load keeps its place in the list along with its failure, so
    // showProfile can say why it can't be used.
    for (const ProfileEntry& entry :
         listProfiles({context_.state.ProfilesDir, context_.state.ShippedProfileDir}))
        loaded_.push_back(loadProfile(entry, kind_));
    connect(profiles_, &QListWidget::currentRowChanged, this, [this] { showProfile(); });
    connect(slaveId_, &QLineEdit::textChanged, this, [this] { showSummary(); });
    connect(firstByte_, &QSpinBox::valueChanged, this, [this] { showSummary(); });
    connect(insert_, &QPushButton::clicked, this, [this] { insert(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(profiles_, &QListWidget::itemDoubleClicked, this, [this] { insert(); });
    // When no ID is proposed, the field stays empty.
    if (const std::optional<int> slave = firstUnusedSlaveId(tables_.table(kind_), kind_))
        slaveId_->setText(QString::number(*slave));
    retranslate();
    // Selecting row 0 fires currentRowChanged and so runs showProfile. With no profiles nothing
    // would fire, so showProfile is called directly to show the empty-list message.
    if (!loaded_.empty())
        profiles_->setCurrentRow(0);
    else
        showProfile();
}

void InsertProfileDialog::retranslate()
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    // The action's text serves as the title once every "..." is removed from it.
    setWindowTitle(text(Msg::InsertProfileAction).remove("..."));
    listLabel_->setText(text(Msg::ProfileListLabel));
    slaveLabel_->setText(text(Msg::ProfileSlaveLabel));
    firstByteLabel_->setText(text(Msg::ProfileFirstByteLabel));
    insert_->setText(text(Msg::ProfileInsertButton));
    cancel_->setText(text(Msg::ImportCancel));
    const int current = profiles_->currentRow();
    {
        // The list is rebuilt with its signals blocked so that the clear and the refill don't run
        // showProfile. The former row is then selected again, and showProfile below runs once for
        // it.
        const QSignalBlocker quiet(profiles_);
        profiles_->clear();
        for (const ProfileLoad& load : loaded_)
            profiles_->addItem(qs(load.entry.name));
        profiles_->setCurrentRow(current);
    }
    const std::span<const TableColumn> columns = accessColumns(kind_);
    QStringList headings;
    for (const char* attribute : kShownAttributes)
        headings << qs(
            context_.strings[columns[static_cast<std::size_t>(accessColumnOf(kind_, attribute))]
                                 .header]);
    rows_->setColumnCount(static_cast<int>(kShownAttributes.size()));
    rows_->setHorizontalHeaderLabels(headings);
    showProfile();
}

const SlaveProfile* InsertProfileDialog::chosen() const
{
    // Returns null when nothing is selected, when the row is out of range or when its profile
    // failed to load; showSummary and insert both rely on this to refuse.
    const int row = profiles_->currentRow();
    if (row < 0 || row >= static_cast<int>(loaded_.size()) ||
        loaded_[static_cast<std::size_t>(row)].failure)
        return nullptr;
    return &loaded_[static_cast<std::size_t>(row)].profile;
}

void InsertProfileDialog::showProfile()
{
    const int row = profiles_->currentRow();
    // The rows are cleared first, so even an early return leaves no stale rows.
    rows_->setRowCount(0);
    if (loaded_.empty()) {
        model_->setText(qs(context_.text(Msg::ProfileNone)) + qpath(context_.state.ProfilesDir));
        summary_->clear();
        insert_->setEnabled(false);
        return;
    }
    // With no current row the table stays empty and the labels keep what they showed.
    if (row < 0)
        return;
    const ProfileLoad& load = loaded_[static_cast<std::size_t>(row)];
    if (load.failure) {
        model_->setText(qs(describe(*load.failure, context_.strings)));
        summary_->clear();
        insert_->setEnabled(false);
        return;
    }
    model_->setText(qs(context_.text(Msg::ProfileModelLabel) + load.profile.model +
                       (load.entry.shipped ? context_.text(Msg::ProfileShippedMark) : "")));
    rows_->setRowCount(static_cast<int>(load.profile.rows.rows.size()));
    for (std::size_t shown = 0; shown < kShownAttributes.size(); ++shown) {
        // Both tables' CSV have every column shown.
        const std::size_t column = *csvColumnIndex(csvTableKind(kind_), kShownAttributes[shown]);
        for (int index = 0; index < rows_->rowCount(); ++index)
            rows_->setItem(index, static_cast<int>(shown),
                           new QTableWidgetItem(qs(
                               load.profile.rows.rows[static_cast<std::size_t>(index)][column])));
    }
    rows_->resizeColumnsToContents();
    // The first-byte box is set with its signals blocked so that showSummary runs once, below, and
    // not also for the value change. Without a free run the box shows 0.
    const std::optional<int> free = firstFreeByte(tables_.table(kind_), kind_, load.profile);
    {
        const QSignalBlocker quiet(firstByte_);
        firstByte_->setValue(free.value_or(0));
    }
    showSummary();
    // Insert still being enabled means showSummary found no room problem to report, so the summary
    // is replaced by the no-free-run note.
    if (!free && insert_->isEnabled())
        summary_->setText(qs(context_.text(Msg::ProfileNoFreeRun)));
}

void InsertProfileDialog::showSummary()
{
    const SlaveProfile* profile = chosen();
    insert_->setEnabled(profile != nullptr);
    if (!profile)
        return;
    // A room problem is shown in place of the summary and keeps Insert disabled.
    if (const std::optional<Problem> noRoom = roomProblem(tables_.table(kind_), kind_, *profile)) {
        summary_->setText(qs(describe(*noRoom, context_.strings)));
        insert_->setEnabled(false);
        return;
    }
    const int rulesNow = accessRuleCount(tables_.table(kind_), kind_);
    const int rows = static_cast<int>(profile->rows.rows.size());
    // Example: 12 rules now and a 5-row profile give rules 13 to 17 in the summary, with bytes
    // from the chosen first byte to packedLastByte's result.
    const long long lastByte = packedLastByte(*profile, kind_, firstByte_->value());
    summary_->setText(
        qs(withValues(context_.text(Msg::ProfileWouldTake),
                      {std::to_string(rulesNow + 1), std::to_string(rulesNow + rows),
                       std::to_string(firstByte_->value()), std::to_string(lastByte)})));
}

void InsertProfileDialog::insert()
{
    const SlaveProfile* profile = chosen();
    if (!profile)
        return;
    ProfilePlacement placement = placeProfile(
        tables_, kind_, *profile, toStd(slaveId_->text().trimmed()), firstByte_->value());
    if (!placement.placed()) {
        context_.services.boxes.error(context_.text(Msg::ProfileCannotPlace) + "\n" +
                                      describeAll(placement.refusals, context_.strings));
        return;
    }
    // The placement is kept before accept() so that the caller finds it once the dialog is
    // accepted.
    placement_ = std::move(placement);
    accept();
}

} // namespace telvan
