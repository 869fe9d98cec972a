#include "app/QtMessageBoxes.h"

#include "app/UiText.h"

#include <QApplication>
#include <QMessageBox>

namespace telvan {

namespace {
QWidget* activeParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}
QString boxTitle()
{
    return QApplication::applicationDisplayName();
}
} // namespace

void QtMessageBoxes::error(const std::string& text)
{
    QMessageBox::critical(activeParent(), boxTitle(), qs(text), QMessageBox::Ok);
}

void QtMessageBoxes::warning(const std::string& text)
{
    QMessageBox::warning(activeParent(), boxTitle(), qs(text), QMessageBox::Ok);
}

bool QtMessageBoxes::question(const std::string& text)
{
    return QMessageBox::question(activeParent(), boxTitle(), qs(text),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

} // namespace telvan
