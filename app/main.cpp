#include "entities/dimensions/dim_kinds.h"
#include "platform/profile.h"
#include "raster/io/tileio.h"

#include <QApplication>
#include <QMainWindow>

#include <filesystem>
#include <system_error>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    // Documents hold dimensions: the entity factory learns their kinds
    // before any file is read.
    if (!RegisterDimensionKinds())
        return 1;

    // Raster export failures are logged in the settings folder, never in
    // whatever folder the program was started from.
    const std::filesystem::path settings = settingsFolder();
    std::error_code error;
    std::filesystem::create_directories(settings, error);
    if (!error)
        SetTileioLogFolder(settings.c_str());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tessmarline"));
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
