#include "app/ProgramWindows.h"
#include "app/QtMessageBoxes.h"
#include "app/QtUrlOpener.h"
#include "app/UTelvanoFirmWare.h"
#include "app/UiText.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    telvan::QtMessageBoxes boxes;
    telvan::QtUrlOpener urlOpener;
    telvan::SocketIcmpEchoClient echoClient;
    telvan::SpawnProgramRunner programRunner;
    telvan::SystemClock clock;
    telvan::CurlHttpGet http;
    const std::filesystem::path appDir = QCoreApplication::applicationDirPath().toStdU16String();
    telvan::ProgramWindows windows(appDir,
                                   {boxes, urlOpener, echoClient, programRunner, clock, http});
    windows.mainWindow().show();
    return application.exec();
}
