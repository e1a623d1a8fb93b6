// TmTIFFMGR, the TIFF page manager (app/programs/tiff_manager.h). Only
// the modes that ask the user need a display.
#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/programs/tiff_manager.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    int qtArgc = 1; // file names are never Qt options
    std::unique_ptr<QApplication> app;
    if (TiffManagerModeAsksUser(args))
        app = std::make_unique<QApplication>(qtArgc, argv);
    std::string error;
    const int code = RunTiffManager(
        args,
        [](const std::vector<PageChoice>& choices) {
            return PickPageWithDialog(QStringLiteral("ページの選択"), choices);
        },
        &error);
    if (!error.empty())
        std::fprintf(stderr, "TmTIFFMGR: %s\n", error.c_str());
    return code;
}
