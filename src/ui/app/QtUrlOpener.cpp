#include "app/QtUrlOpener.h"

#include "app/UiText.h"

#include <QDesktopServices>
#include <QUrl>

namespace telvan {

void QtUrlOpener::open(const std::string& url)
{
    QDesktopServices::openUrl(QUrl(qs(url)));
}

} // namespace telvan
