// The one QApplication of a test program, made on first use. It is never
// destroyed: tearing it down among the other statics at exit crashes Qt.
#pragma once

#include <QApplication>

inline QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "tessmarline-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
