// Vellpick, the PDF page chooser (app/programs/vellpick.h).
#include <QApplication>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/programs/vellpick.h"

int main(int argc, char** argv)
{
    // Taken before Qt sees the command line, and Qt given none of it, so
    // that no file name is ever read as a Qt option.
    const std::vector<std::string> args(argv + 1, argv + argc);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // Qt took the whole locale from the environment; numbers keep "." so
    // that settings and files read and write alike under any locale.
    std::setlocale(LC_NUMERIC, "C");
    std::string error;
    const int code = RunVellpick(
        args, PopplerTools{},
        [](const std::vector<PageChoice>& choices) {
            return PickPageWithDialog(QStringLiteral("PDFのページ選択"), choices);
        },
        &error);
    if (!error.empty())
        std::fprintf(stderr, "Vellpick: %s\n", error.c_str());
    return code;
}
