// Saves a PNG of every window, as a user sees it, into the folder given as the argument.
#include "app/UTelvanoFirmWare.h"

#include "ScriptedMessageBoxes.h"
#include "TempDir.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <iostream>

namespace {

void save(QWidget& window, const QString& folder, const QString& name)
{
    window.show();
    QApplication::processEvents();
    const QString file = QDir(folder).filePath(name + ".png");
    if (!window.grab().save(file))
        std::cerr << "cannot write " << file.toStdString() << '\n';
    else
        std::cout << file.toStdString() << '\n';
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("screenshots");
    QDir().mkpath(folder);

    telvan::test::TempDir appDir;
    telvan::test::ScriptedMessageBoxes boxes;
    telvan::test::RecordingUrlOpener urls;
    std::filesystem::create_directories(appDir / "PROJECTS" / "Theatre Hall A");
    telvan::Settings settings;
    settings.ProjectName = "Theatre Hall A";
    telvan::writeSettingsFile(appDir / "Telvan.xml", settings);

    telvan::TFTelvanoFirmWare main(appDir.path(), {boxes, urls});
    save(main, folder, "main-window");
    return 0;
}
