#include "project/OpenConfigurationDialog.h"

#include "app/TitlePanel.h"
#include "app/UiText.h"
#include "project/ProjectFolders.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace telvan {

TFOpenConf::TFOpenConf(DialogContext context, QWidget* parent)
    : QDialog(parent), context_(context),
      title_(new TitlePanel(qs(context.state.SoftwareCode), this)), label1_(new QLabel(this)),
      list_(new QListWidget(this)), ok_(new QPushButton(this)), cancel_(new QPushButton(this))
{
    setObjectName("TFOpenConf");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    label1_->setObjectName("Label1");
    list_->setObjectName("ListBox1");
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
    body->setRowStretch(3, 1);
    body->setColumnStretch(0, 1);
    grid->addLayout(body, 1, 0, 1, 2);
    resize(377, 351);

    // A click, or moving the selection with the keys, chooses the entry.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < static_cast<int>(sl_.size()))
            nameConf_ = sl_[static_cast<std::size_t>(row)];
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        nameConf_ = toStd(item->text());
        accept();
    });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    Set_Lang();
}

void TFOpenConf::Set_Lang()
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

void TFOpenConf::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TFOpenConf::FormShow()
{
    sl_ = Load_Existing_Configuration(context_.state.ProjectsDir);
    list_->clear();
    for (const std::string& name : sl_)
        list_->addItem(qs(name));
    int selected = Search_Open_Conf(sl_, activeConfigurationName(context_.state));
    if (selected < 0 && !sl_.empty())
        selected = 0;
    if (selected >= 0) {
        list_->setCurrentRow(selected);
        nameConf_ = sl_[static_cast<std::size_t>(selected)];
    }
}

} // namespace telvan
