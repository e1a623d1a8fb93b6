// The toolbar icons against the toolbar manager's command-image table,
// copied here by hand, and rendered the way the bars ask for them.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/icons/command_icons.h"
#include "resources/command_table.h"

namespace {

// The command-image table: image i belongs to the i-th id.
// clang-format off
constexpr uint32_t kImageIds[] = {
    57600, 57601, 57603, 33302, 33303, 57607, 57609, 57635, 33351, 33388, 57637, 33389,
    33754, 57643, 57644, 33384, 33385, 33613, 33390, 33851, 33852, 33853, 33854, 33847,
    33838, 33801, 33803, 33808, 33804, 33785, 33782, 33780, 33783, 33784, 33700, 33703,
    33701, 33702, 33732, 33386, 33753, 33756, 33740, 33387, 33764, 33763, 33765, 33762,
    33737, 33738, 33800, 33805, 33522, 33521, 33523, 33524, 33526, 33525, 33532, 33527,
    33529, 33560, 33561, 33562, 33563, 33564, 33565, 33571, 33566, 33567, 33569, 33570,
    33568, 33540, 33541, 33542, 33543, 33544, 33545, 33546, 33547, 33548, 33549, 33550,
    33590, 33591, 33592, 33593, 33594, 33595, 33596, 33601, 33597, 33598, 33600, 33664,
    33662, 33663, 33668, 33666, 33667, 33665, 33669, 33670, 33690, 33580, 33581, 33528,
    33611, 33612, 33610, 33530, 33487, 33488, 33454, 33455, 33456, 33462, 33463, 33481,
    33483, 33457, 33453, 33458, 33460, 33491, 33376, 33377, 33378, 33379, 33380, 33382,
    33381, 33383, 57634, 33359, 33358, 33355, 33354, 33356, 33357, 33353, 33352, 33369,
    33368, 33366, 33365, 33367, 33363, 33364, 33743, 33744, 33745, 33746, 33748, 33749,
    33747, 33755, 33761, 33751, 33750, 33752, 34028, 33758, 33759, 33760, 33391, 33392,
    33766, 33767, 33768, 33769, 33770, 33771, 33602, 33603, 33604, 33393, 33772, 33531,
    34023, 34026, 33620, 33621, 33622, 33623, 33624, 33625, 33626, 34030, 34031, 34032,
    34033, 34029, 33614, 33394,
    // The line-type change, given a button beside the line-type combo.
    33742,
};
// clang-format on

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "test_icons";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

std::string Utf8(std::u16string_view s)
{
    return QString::fromUtf16(s.data(), qsizetype(s.size())).toStdString();
}

// The icon file name a command's name gives: lower case, without "ID_".
std::string IconName(std::u16string_view symbol)
{
    std::string name = Utf8(symbol);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (name.rfind("id_", 0) == 0)
        name.erase(0, 3);
    return name;
}

// The lines' dark grey, nearly opaque; not the blue or red accents, which
// are as dark but coloured.
bool IsInk(QRgb p)
{
    return qAlpha(p) >= 160 && qGray(p) < 110 && std::abs(qRed(p) - qBlue(p)) < 24 &&
           std::abs(qGreen(p) - qBlue(p)) < 24;
}

QImage Render(uint32_t id, int size, qreal ratio = 1.0, QIcon::Mode mode = QIcon::Normal)
{
    return CommandIcon(id)
        .pixmap(QSize(size, size), ratio, mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

TEST(CommandIcons, EveryImageOfTheTableHasAnIconAndAName)
{
    App();
    const std::span<const uint32_t> ids = CommandImageIds();
    ASSERT_EQ(ids.size(), std::size(kImageIds));
    ASSERT_EQ(CommandImages().size(), std::size(kImageIds));
    const std::set<uint32_t> listed(std::begin(kImageIds), std::end(kImageIds));
    EXPECT_EQ(listed.size(), std::size(kImageIds));
    int withoutRow = 0;
    for (size_t i = 0; i < std::size(kImageIds); ++i) {
        SCOPED_TRACE(kImageIds[i]);
        EXPECT_EQ(ids[i], kImageIds[i]);
        EXPECT_EQ(CommandImages()[i].command, kImageIds[i]);
        EXPECT_FALSE(CommandIcon(kImageIds[i]).isNull());
        EXPECT_FALSE(CommandImages()[i].name.empty());
        const CommandRow* row = FindCommand(kImageIds[i]);
        if (!row) {
            ++withoutRow;
            continue;
        }
        EXPECT_EQ(Utf8(row->image), IconName(row->name));
        EXPECT_EQ(row->image, CommandImages()[i].name);
    }
    // The line-width, line-type and layer boxes, 33743, 33762, 33780, 33782.
    EXPECT_EQ(withoutRow, 7);

    // Every other command has neither an image name nor an icon.
    for (const CommandRow& row : CommandTable()) {
        if (listed.count(row.id))
            continue;
        SCOPED_TRACE(Utf8(row.name));
        EXPECT_TRUE(row.image.empty());
        EXPECT_TRUE(CommandIcon(row.id).isNull());
    }
    EXPECT_TRUE(CommandIcon(0).isNull());
}

// At each size a bar uses, plain and double density: a pixmap of the right
// device size with dark lines on a transparent ground.
TEST(CommandIcons, EachSizeDrawsDarkLinesOnATransparentGround)
{
    App();
    for (const uint32_t id : kImageIds)
        for (const int size : {16, 24, 32, 48})
            for (const qreal ratio : {1.0, 2.0}) {
                SCOPED_TRACE(testing::Message() << id << " at " << size << " x " << ratio);
                const QPixmap pm = CommandIcon(id).pixmap(QSize(size, size), ratio);
                ASSERT_EQ(pm.size(), QSize(size, size) * ratio);
                EXPECT_EQ(pm.devicePixelRatio(), ratio);
                const QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32);
                int ink = 0, clear = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        const QRgb p = image.pixel(x, y);
                        if (qAlpha(p) == 0)
                            ++clear;
                        else if (IsInk(p))
                            ++ink;
                    }
                const int all = image.width() * image.height();
                EXPECT_GT(ink, 0);
                // Pictograms of lines, not filled squares.
                EXPECT_GT(clear, all / 5);
            }
}

TEST(CommandIcons, NoTwoIconsLookAlikeAt24Pixels)
{
    App();
    std::vector<QImage> images;
    for (const uint32_t id : kImageIds)
        images.push_back(Render(id, 24));
    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << kImageIds[i] << " and " << kImageIds[j];
}

// Disabled buttons show the same drawing in grey, fainter.
TEST(CommandIcons, TheDisabledImageIsGreyAndFainter)
{
    App();
    for (const uint32_t id : {57600u, 33351u, 33547u}) {
        SCOPED_TRACE(id);
        const QImage normal = Render(id, 24);
        const QImage disabled = Render(id, 24, 1.0, QIcon::Disabled);
        ASSERT_EQ(disabled.size(), normal.size());
        bool coloured = false;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const QRgb n = normal.pixel(x, y), d = disabled.pixel(x, y);
                coloured = coloured || qRed(n) != qBlue(n);
                EXPECT_EQ(qRed(d), qGreen(d));
                EXPECT_EQ(qGreen(d), qBlue(d));
                EXPECT_EQ(qAlpha(d) == 0, qAlpha(n) == 0);
                EXPECT_LE(qAlpha(d), qAlpha(n) / 2 + 1);
            }
        EXPECT_TRUE(coloured);
    }
}

// The committed files: one per image, named after it, each a valid SVG on
// the one 24 x 24 view box, no two the same.
TEST(CommandIcons, TheSvgFilesParseOnTheOneViewBox)
{
    App();
    std::set<std::string> expected;
    for (const CommandImage& image : CommandImages())
        expected.insert(Utf8(image.name) + ".svg");
    const QDir dir(TM_ICON_DIR);
    std::set<std::string> present;
    for (const QString& file : dir.entryList({"*.svg"}, QDir::Files))
        present.insert(file.toStdString());
    EXPECT_EQ(present, expected);

    std::set<QByteArray> contents;
    for (const std::string& file : expected) {
        SCOPED_TRACE(file);
        QFile f(dir.filePath(QString::fromStdString(file)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_TRUE(contents.insert(text).second);
        EXPECT_EQ(text.count("viewBox="), 1);
        EXPECT_TRUE(text.contains("viewBox=\"0 0 24 24\""));
        EXPECT_FALSE(text.contains("Gradient"));
        EXPECT_FALSE(text.contains("<text"));
        for (const QString& path : {dir.filePath(QString::fromStdString(file)),
                                    ":/icons/" + QString::fromStdString(file)}) {
            QSvgRenderer renderer(path);
            EXPECT_TRUE(renderer.isValid()) << path.toStdString();
            EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, 24, 24)) << path.toStdString();
        }
    }
}

} // namespace
