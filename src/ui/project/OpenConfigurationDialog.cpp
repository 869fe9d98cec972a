/*
 * Lists the configuration folders of ProjectsDir in a read-only, single-selection list and records
 * the chosen name in nameConf_, which Name_Conf returns. Every showing runs FormShow, which
 * reloads the list and preselects the active configuration, or otherwise the first row. Moving the
 * current row updates nameConf_. A double click records the clicked entry and accepts at once. OK
 * accepts with whatever was last recorded. The layout nests two grids: the title panel spans the
 * top, the list fills the left column and the buttons stack at the top right.
 */
#include "project/OpenConfigurationDialog.h"

#include "app/TitlePanel.h"
#include "app/UiText.h"
#include "project/ProjectFolders.h"

#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>

namespace telvan {

OpenConfigurationDialog::OpenConfigurationDialog(DialogContext context, QWidget* parent)
    : QDialog(parent), context_(context),
      title_(new TitlePanel(qs(context.state.SoftwareCode), this)), label1_(new QLabel(this)),
      names_(new QStringListModel(this)), list_(new QListView(this)), ok_(new QPushButton(this)),
      cancel_(new QPushButton(this))
{
    setObjectName("TFOpenConf");
    // Removes only the context-help button from the title bar and keeps every other flag.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    label1_->setObjectName("Label1");
    list_->setObjectName("ListBox1");
    list_->setModel(names_);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    ok_->setObjectName("Btn_OK");
    cancel_->setObjectName("Btn_Cancel");
    for (QPushButton* button : {ok_, cancel_})
        button->setFixedSize(100, 28);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(title_, 0, 0, 1, 2);
    auto* body = new QGridLayout;
    body->setContentsMargins(12, 8, 12, 12);
    body->setHorizontalSpacing(10);
    body->setVerticalSpacing(4);
    body->addWidget(label1_, 0, 0, 1, 2);
    body->addWidget(list_, 1, 0, 3, 1);
    body->addWidget(ok_, 1, 1, Qt::AlignTop);
    body->addWidget(cancel_, 2, 1, Qt::AlignTop);
    // Row 3 is empty and is the one that stretches. The list spans rows 1 to 3 and grows with it,
    // while the two buttons stay pinned at the top.
    body->setRowStretch(3, 1);
    body->setColumnStretch(0, 1);
    grid->addLayout(body, 1, 0, 1, 2);
    resize(377, 351);

    // A click, or moving the selection with the keys, chooses the entry.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Resetting the model can report an invalid current index. In that case the
                // previously recorded name is left as it is.
                if (current.isValid())
                    nameConf_ = toStd(current.data().toString());
            });
    connect(list_, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        nameConf_ = toStd(index.data().toString());
        accept();
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    retranslate();
}

void OpenConfigurationDialog::retranslate()
{
    setWindowTitle(qs(context_.text(Msg::OpenConfTitle)));
    title_->descriptionLabel()->setText(qs(context_.text(Msg::OpenConfDescription)));
    label1_->setText(qs(context_.text(Msg::OpenConfListLabel)));
    ok_->setText(qs(context_.text(Msg::OpenConfOk)));
    ok_->setToolTip(qs(context_.text(Msg::OpenConfOkHint)));
    cancel_->setText(qs(context_.text(Msg::OpenConfCancel)));
    cancel_->setToolTip(qs(context_.text(Msg::OpenConfCancelHint)));
    list_->setToolTip(qs(context_.text(Msg::OpenConfListHint)));
}

void OpenConfigurationDialog::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void OpenConfigurationDialog::FormShow()
{
    const std::vector<std::string> names = Load_Existing_Configuration(context_.state.ProjectsDir);
    QStringList shown;
    for (const std::string& name : names)
        shown << qs(name);
    names_->setStringList(shown);
    // A negative result means the active name is not in the list. The code then falls back to row
    // 0, provided there is any row.
    int selected = Search_Open_Conf(names, activeConfigurationName(context_.state));
    if (selected < 0 && !names.empty())
        selected = 0;
    // With no folders at all, no row is selected and nameConf_ keeps its earlier value.
    if (selected >= 0) {
        list_->setCurrentIndex(names_->index(selected));
        nameConf_ = names[static_cast<std::size_t>(selected)];
    }
}

} // namespace telvan
