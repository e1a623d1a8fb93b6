// What the screen shows while the program starts.
//
//   JapaneseFontFamily  an installed family that writes Japanese, for the
//                       program's menus, panes and dialogs; empty when none
//   UseJapaneseFont     makes it the application's font (keeping the size)
//   ShowTitleSplash     the title picture: a plain splash with the title,
//                       gone when the frame shows or after 5 s at most
#pragma once

#include <memory>

#include <QString>

class QSplashScreen;
class QWidget;

QString JapaneseFontFamily();
void UseJapaneseFont();
std::unique_ptr<QSplashScreen> ShowTitleSplash(const QString& title);
