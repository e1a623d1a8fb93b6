// What the screen shows while the program starts.
//
//   JapaneseFontFamily  an installed family that writes Japanese, for the
//                       program's menus, panes and dialogs; empty when none
//   UseJapaneseFont     makes it the application's font (keeping the size)
//   UseJapaneseQtTexts  Qt's own dialogs and buttons (file chooser, print,
//                       print preview, OK and Cancel) in Japanese, from the
//                       translations Qt installs; false when they are missing
//   ShowTitleSplash     the title picture: a plain splash with the title,
//                       gone when the frame shows or after 5 s at most
#pragma once

#include <memory>

#include <QString>

class QSplashScreen;
class QWidget;

QString JapaneseFontFamily();
void UseJapaneseFont();
bool UseJapaneseQtTexts();
std::unique_ptr<QSplashScreen> ShowTitleSplash(const QString& title);
