/*
 * Hands the address to QDesktopServices as a QUrl.
 */
#include "app/QtUrlOpener.h"

#include "app/UiText.h"

#include <QDesktopServices>
#include <QUrl>

namespace telvan {

bool QtUrlOpener::open(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(qs(url)));
}

} // namespace telvan
