// The screen's font families through Qt, checked against fontconfig's own
// list of scalable fonts.
#include "platform/qt_font.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <set>

namespace {

// Each line of `fc-list :scalable=true family`: the names one font file
// gives its family (comma-separated, localised ones after the first).
std::vector<std::set<std::u16string>> fontconfigScalableFamilies(bool& ran)
{
    std::vector<std::set<std::u16string>> lines;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("fc-list"));
    ran = false;
    if (program.isEmpty())
        return lines;
    QProcess fc;
    fc.start(program, {QStringLiteral(":scalable=true"), QStringLiteral("family")});
    if (!fc.waitForFinished(-1) || fc.exitCode() != 0)
        return lines;
    ran = true;
    for (const QString& line : QString::fromUtf8(fc.readAllStandardOutput()).split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        std::set<std::u16string> names;
        for (const QString& name : line.split(u','))
            names.insert(name.trimmed().toStdU16String());
        lines.push_back(std::move(names));
    }
    return lines;
}

} // namespace

// Without an application object Qt has no font database: no families, and
// no failure inside Qt. The only case of its suite, so ctest runs it before
// any test of the program has made the application.
TEST(QtFontFamiliesWithoutApplication, None)
{
    if (QGuiApplication::instance())
        GTEST_SKIP() << "an application object exists already";
    EXPECT_TRUE(QtFontFamilies().families().empty());
}

TEST(QtFontFamilies, TheScalableFamiliesFontconfigKnows)
{
    bool ran = false;
    const std::vector<std::set<std::u16string>> expected = fontconfigScalableFamilies(ran);
    if (!ran || expected.empty())
        GTEST_SKIP() << "fc-list is not there to compare with";

    std::unique_ptr<QGuiApplication> app;
    int argc = 1;
    char name[] = "test_platform_qt";
    char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        app = std::make_unique<QGuiApplication>(argc, argv);

    std::set<std::u16string> all, scalable;
    for (const FontFamily& family : QtFontFamilies().families()) {
        EXPECT_TRUE(all.insert(family.face).second)
            << "listed twice: " << QString::fromStdU16String(family.face).toStdString();
        if (family.scalable)
            scalable.insert(family.face);
    }
    // Every font file's family is listed under one of its names, and every
    // scalable family listed is one that fontconfig has.
    for (const std::set<std::u16string>& names : expected) {
        bool found = false;
        for (const std::u16string& n : names)
            found = found || scalable.count(n) != 0;
        EXPECT_TRUE(found) << QString::fromStdU16String(*names.begin()).toStdString();
    }
    for (const std::u16string& face : scalable) {
        bool known = false;
        for (const std::set<std::u16string>& names : expected)
            known = known || names.count(face) != 0;
        EXPECT_TRUE(known) << QString::fromStdU16String(face).toStdString();
    }
}
