/*
 * Sets up Japanese fonts and Qt texts at startup and shows a title splash. The functions share
 * state through the application object, which must exist first. The splash draws with the
 * application's font, so the font has to be set before it is shown.
 */
#include "app/startup_ui.h"

#include <memory>

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>
#include <QTranslator>

QString JapaneseFontFamily()
{
    // The gothic faces first: the menus read best without serifs.
    static const char* const kPreferred[] = {"IPAGothic", "IPAPGothic", "Noto Sans CJK JP",
                                             "VL Gothic", "TakaoGothic"};
    const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
    // The order of the preferred list decides, not the order in which the database returns the
    // families.
    for (const char* name : kPreferred)
        if (families.contains(QString::fromLatin1(name)))
            return QString::fromLatin1(name);
    return families.isEmpty() ? QString() : families.front();
}

void UseJapaneseFont()
{
    const QString family = JapaneseFontFamily();
    if (family.isEmpty())
        return;
    QFont font = QApplication::font();
    font.setFamily(family);
    QApplication::setFont(font);
}

bool UseJapaneseQtTexts()
{
    // The program speaks Japanese whatever the system's language: Qt's own
    // texts beside it should too. The translator lives as long as the
    // application.
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto loaded = std::make_unique<QTranslator>();
    if (!loaded->load(QStringLiteral("qtbase_ja"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // Ownership is given up only after a successful load; a failed one leaves the pointer null, so
    // a later call tries again.
    translator = loaded.release();
    QCoreApplication::installTranslator(translator);
    return true;
}

std::unique_ptr<QSplashScreen> ShowTitleSplash(const QString& title)
{
    QPixmap picture(480, 240);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setPen(Qt::black);
        // A one-pixel pen draws the right and bottom edges at x + width and y + height: 479 x 239
        // puts them on column 479 and row 239, the picture's last.
        painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
        QFont font = QApplication::font();
        font.setPointSize(24);
        painter.setFont(font);
        painter.drawText(picture.rect(), Qt::AlignCenter, title);
    }
    auto splash = std::make_unique<QSplashScreen>(picture, Qt::WindowStaysOnTopHint);
    splash->show();
    QSplashScreen* shown = splash.get();
    // With the splash as context, destroying it earlier cancels the call, so the raw pointer
    // cannot dangle.
    QTimer::singleShot(5000, shown, [shown] { shown->close(); });
    QApplication::processEvents();
    return splash;
}
