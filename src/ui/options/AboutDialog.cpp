/*
 * Builds a fixed-size about box with every label placed by hand, and fills the value labels each
 * time it is shown. The picture and the link both open the home page through the URL opener. Four
 * lines under the codes give the data mode and the project, settings and language folders. Each of
 * these lines is cut in the middle to fit its label, with the full text as its tool tip.
 */
#include "options/AboutDialog.h"

#include "app/ClickableLabel.h"
#include "app/UiText.h"
#include "base/ProductInfo.h"
#include "options/VersionCheck.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace telvan {

namespace {

// Makes a named label at a fixed place, owned by parent, in bold when asked.
QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry,
              bool bold = false)
{
    auto* created = new QLabel(text, parent);
    created->setObjectName(name);
    created->setGeometry(geometry);
    if (bold) {
        QFont font = created->font();
        font.setBold(true);
        created->setFont(font);
    }
    return created;
}

constexpr int kWidth = 560;
// The folder lines start at y 136, one every 19 pixels. The link, the OK button and the dialog
// height are placed below the fourth line, e.g. the link at 136 + 4 × 19 + 10 = 222.
constexpr int kFolderTop = 136;
constexpr int kFolderLine = 19;

} // namespace

AboutDialog::AboutDialog(DialogContext context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      context_(context)
{
    setObjectName("TFAbout");
    setWindowTitle(qs(context.state.WindowTitle));
    auto* image = new ClickableLabel(this);
    image->setObjectName("Image2");
    image->setGeometry(16, 16, 64, 64);
    image->setScaledContents(true);
    // A standard computer icon, scaled to 64 × 64.
    image->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64));
    label(this, "Label1", "Software Telvan ", {96, 10, 320, 20}, true);
    description_ = label(this, "Label2", QString(), {96, 30, 320, 20});
    label(this, "Label3", "Version :", {96, 56, 130, 18});
    version_ = label(this, "Label10", QString(), {230, 56, 190, 18}, true);
    label(this, "Label6", "Software Code : ", {96, 74, 130, 18});
    softwareCode_ = label(this, "Label9", QString(), {230, 74, 190, 18}, true);
    label(this, "Label8", "Document Code :", {96, 92, 130, 18});
    documentCode_ = label(this, "Label12", QString(), {230, 92, 190, 18}, true);
    label(this, "Label5", "Language Ver :", {96, 110, 130, 18});
    languageVersion_ = label(this, "Label7", QString(), {230, 110, 190, 18}, true);

    auto* link = new ClickableLabel(this);
    link->setObjectName("Label4");
    // The href is never followed: linkActivated opens homePageUrl() instead.
    link->setText(QString("<a href=\"#\">%1</a>").arg(qs(std::string(kMakerHost))));
    link->setGeometry(16, kFolderTop + 4 * kFolderLine + 10, 250, 20);
    connect(link, &QLabel::linkActivated, this,
            [this] { context_.services.urlOpener.open(homePageUrl()); });
    image->onClick = [this] { context_.services.urlOpener.open(homePageUrl()); };

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("LbButton1");
    ok->setGeometry(kWidth - 100, kFolderTop + 4 * kFolderLine + 4, 84, 28);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // Where this run keeps its files: the mode, then one folder a line, selectable for a copy.
    const char* folderNames[] = {"L_Mode", "L_Projects", "L_Settings", "L_Languages"};
    for (int line = 0; line < 4; ++line) {
        folders_[line] = label(this, folderNames[line], QString(),
                               {16, kFolderTop + line * kFolderLine, kWidth - 32, 18});
        folders_[line]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // The height is 136 + 4 × 19 + 44 = 256, leaving room under the folder lines for the link and
    // the OK button.
    setFixedSize(kWidth, kFolderTop + 4 * kFolderLine + 44);
}

void AboutDialog::showEvent(QShowEvent* event)
{
    // Filled before showing, so each show reads the current state.
    FormShow();
    QDialog::showEvent(event);
}

void AboutDialog::FormShow()
{
    const auto text = [this](Msg id) { return qs(context_.text(id)); };
    description_->setText(qs(context_.state.SoftwareDescription));
    softwareCode_->setText(qs(std::string(kSoftwareCode)));
    version_->setText(qs(std::string(kProgramVersion)));
    documentCode_->setText(qs(std::string(kDocumentCode)));
    languageVersion_->setText(qs(context_.state.LanguageVersion));

    const AppState& state = context_.state;
    QString languages;
    for (const std::filesystem::path& folder : state.languageFolders())
        languages += (languages.isEmpty() ? "" : "; ") + qpath(folder);
    // Each message takes one %1: AboutFiles takes the mode, and the three messages after it take
    // the folders.
    const QString lines[] = {
        text(Msg::AboutFiles).arg(dataModeName(state.Mode)),
        text(nthAfter(Msg::AboutFiles, 1)).arg(qpath(state.ProjectsDir)),
        text(nthAfter(Msg::AboutFiles, 2)).arg(qpath(state.settingsFile())),
        text(nthAfter(Msg::AboutFiles, 3)).arg(languages),
    };
    for (int line = 0; line < 4; ++line) {
        folders_[line]->setToolTip(lines[line]);
        // Cut in the middle to the label's pixel width, so both ends of a long path stay visible.
        folders_[line]->setText(folders_[line]->fontMetrics().elidedText(
            lines[line], Qt::ElideMiddle, folders_[line]->width()));
    }
}

} // namespace telvan
