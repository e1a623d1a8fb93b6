#include "app/single_instance.h"
#include "entities/dimensions/dim_kinds.h"
#include "environment/ck_profile_tm_option.h"
#include "environment/color_table.h"
#include "environment/startup_settings.h"
#include "environment/work_files.h"
#include "raster/io/tileio.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    // A later start hands its files to the running program and ends.
    SingleInstance instance;
    if (instance.HandToRunningInstance(app.arguments().mid(1)))
        return 0;
    // Without the claim (another start won the race, or no private socket
    // folder) the program runs alone and leaves the shared work folder be.
    const bool claimed = instance.Claim();

    // Settings first: the colour table and the window are built from them.
    const std::filesystem::path program = QCoreApplication::applicationDirPath().toStdString();
    const SettingsPaths paths = LoadStartupSettings(program);
    BuildColorTable(BackgroundOf(Options().DrawColors.printColorMode));
    LoadFrameSettings(paths);
    if (claimed)
        (void)DeleteFolderTree(Options().WorkFolder); // 0 only for an empty path

    // Documents hold dimensions: the entity factory learns their kinds
    // before any file is read.
    if (!RegisterDimensionKinds())
        return 1;

    // Raster export failures are logged in the settings folder, never in
    // whatever folder the program was started from.
    std::error_code error;
    std::filesystem::create_directories(paths.settingsFolder, error);
    if (!error)
        SetTileioLogFolder(paths.settingsFolder.c_str());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tessmarline"));
    window.resize(1024, 768);
    window.show();
    instance.onArguments = [&window](const QStringList&) {
        window.showNormal();
        window.raise();
        window.activateWindow();
    };
    const int result = app.exec();
    if (claimed)
        (void)DeleteFolderTree(Options().WorkFolder); // nothing may be left to the next start

    if (!CkProfileTmOption(paths.optionIni).WritePointMode())
        std::fprintf(stderr, "Tessmarline: the point-mode settings could not be saved in %s\n",
                     paths.optionIni.c_str());
    return result;
}
