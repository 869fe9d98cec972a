#pragma once
// Every window of the program, started in a fresh folder, with scripted message boxes.
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "project/ProjectFolders.h"

#include "ScriptedMessageBoxes.h"
#include "TempDir.h"
#include "TestServices.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace telvan::test {

class ProgramFixture : public ::testing::Test
{
protected:
    void start() { windows = std::make_unique<ProgramWindows>(appDir.path(), env.services()); }
    MainWindow& main() { return windows->mainWindow(); }
    AppState& state() { return main().state(); }

    // Creates the folder of configuration `name` and makes it the active one.
    void openProject(const std::string& name)
    {
        std::filesystem::create_directories(appDir / "PROJECTS" / name / "bin");
        openConfiguration(state(), name);
    }
    std::filesystem::path projectFile(const char* file) const
    {
        return windows->mainWindow().state().ProjectDir / file;
    }

    // Runs `action` as soon as the modal dialog that the next call opens is on the screen.
    static void whenModalShown(std::function<void(QWidget*)> action)
    {
        QTimer::singleShot(0, [action] { action(QApplication::activeModalWidget()); });
    }

    std::vector<ShownBox> errors(std::initializer_list<std::string> texts) const
    {
        std::vector<ShownBox> boxes;
        for (const std::string& text : texts)
            boxes.push_back({ShownBox::Kind::Error, text});
        return boxes;
    }

    TempDir appDir;
    TestServices env;
    ScriptedMessageBoxes& boxes = env.boxes;
    RecordingUrlOpener& urls = env.urls;
    std::unique_ptr<ProgramWindows> windows;
};

} // namespace telvan::test
