// Old-document conversion: a drawing saved in every older version the
// document writer knows, converted to ".rvk" and reopened equal to the old
// file reopened (entities and raster); the file list by type and folder
// tree; the output paths; the overwrite answers and the report lines, each
// ending with a line break, failures included; report.txt beside the
// outputs.
#include "output_fixture.h"

#include "entities/circle.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "exchange/old_document_conversion.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr const char* kOldExtensions[] = {".rvj", ".rvi", ".rvh", ".rvg", ".rvf", ".zuz", ".rvx"};

// What a reopened document holds: entity types and extents, and layer 0's
// pixels.
struct Contents {
    std::vector<std::pair<int32_t, std::array<double, 4>>> entities;
    BitModel raster{1, 1};
};

class OldDocumentConversion : public OutputTest {
protected:
    ScratchFolder source;
    ScratchFolder destination;

    void SetUp() override
    {
        OutputTest::SetUp();
        auto line = std::make_unique<CKRVLine>();
        line->start = {1, 1};
        line->end = {5, 3};
        ASSERT_GT(root().AppendEntity(std::move(line), 1), 0);
        auto circle = std::make_unique<CKRVCircle>();
        circle->centre = {3, 2};
        circle->radius = 1;
        ASSERT_GT(root().AppendEntity(std::move(circle), 1), 0);
        BitModel m{kHeight, kWidth};
        for (uint32_t x = 5; x < 50; ++x)
            m.at(x, 20) = 1;
        paint(0, m);
    }

    std::filesystem::path saveAs(const std::filesystem::path& file)
    {
        std::filesystem::create_directories(file.parent_path());
        EXPECT_EQ(doc->WriteDocumentFile(file), 1) << file;
        return file;
    }
    Contents reopen(const std::filesystem::path& file)
    {
        Contents c;
        CFsDoc reread;
        const bool silent = docApp().silentOpen;
        docApp().silentOpen = true;
        EXPECT_EQ(reread.OnOpenDocument(file), 1) << file;
        docApp().silentOpen = silent;
        if (!reread.HasLayerTable())
            return c;
        for (int32_t i = 0; i < reread.Root().Count(); ++i) {
            CKRsVt* e = reread.Root().At(i);
            DBox box;
            e->GetExtent(&box, &reread.Root());
            c.entities.push_back({e->GetType(), {box.minX, box.minY, box.maxX, box.maxY}});
        }
        c.raster = whole(reread.Layer(0));
        reread.OnCloseDocument();
        return c;
    }
};

} // namespace

// Every older version: the ".rvk" reopens as the old file does.
TEST_F(OldDocumentConversion, EveryVersionConvertedAndReopenedEqual)
{
    std::vector<std::filesystem::path> sources, outputs;
    for (const char* extension : kOldExtensions)
        sources.push_back(saveAs(source / (std::string("plan") + extension + "d") /
                                 (std::string("plan") + extension)));
    for (const auto& s : sources)
        outputs.push_back(OldDocumentOutputPath(s, source.path(), destination.path(), false));
    const OldDocumentRun run = ConvertOldDocuments(sources, outputs, {});
    EXPECT_EQ(run.converted, sources.size());
    EXPECT_EQ(run.failed, 0u);
    ASSERT_EQ(run.report.size(), sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(run.report[i], u"Input:" + sources[i].u16string() + u"\tOutput:" +
                                     outputs[i].u16string() + u"\n");
        const Contents old = reopen(sources[i]);
        const Contents converted = reopen(outputs[i]);
        EXPECT_EQ(old.entities.size(), 2u) << kOldExtensions[i];
        EXPECT_EQ(converted.entities, old.entities) << kOldExtensions[i];
        EXPECT_TRUE(converted.raster == old.raster) << kOldExtensions[i];
        EXPECT_EQ(converted.raster.rows, kHeight) << kOldExtensions[i];
    }
}

// "All" collects every older extension, case ignored, but no ".rvk" and
// no name without an extension; the tree only when asked; a type alone.
TEST_F(OldDocumentConversion, FileListByTypeAndTree)
{
    for (const char* name : {"a.rvj", "b.RVI", "c.zuz", "d.rvk", "noext", "e.rvx.bak"})
        putFileBytes(source / name, "x");
    std::filesystem::create_directories(source / "sub" / "deeper");
    putFileBytes(source / "sub" / "deeper" / "f.rvh", "x");
    std::filesystem::create_directories(source / "g.rvj"); // a folder is no file
    const auto names = [&](int32_t type, bool tree) {
        std::vector<std::string> n;
        for (const auto& p : FindOldDocuments(source.path(), type, tree))
            n.push_back(p.lexically_relative(source.path()).string());
        return n;
    };
    EXPECT_EQ(names(0, false), (std::vector<std::string>{"a.rvj", "b.RVI", "c.zuz"}));
    EXPECT_EQ(names(0, true),
              (std::vector<std::string>{"a.rvj", "b.RVI", "c.zuz", "sub/deeper/f.rvh"}));
    EXPECT_EQ(names(2, false), (std::vector<std::string>{"b.RVI"}));
    EXPECT_EQ(names(3, true), (std::vector<std::string>{"sub/deeper/f.rvh"}));
}

TEST(OldDocumentOutputPath, SameFolderOrMirroredTree)
{
    EXPECT_EQ(OldDocumentOutputPath("/s/a/b.rvj", "/s/", "/d", false),
              std::filesystem::path("/d/a/b.rvk"));
    EXPECT_EQ(OldDocumentOutputPath("/s/b.v2.zuz", "/s", "/d/", false),
              std::filesystem::path("/d/b.v2.rvk"));
    EXPECT_EQ(OldDocumentOutputPath("/s/a/b.rvx", "/s", "/d", true),
              std::filesystem::path("/s/a/b.rvk"));
}

// Existing outputs: "No" for all keeps them all without asking again,
// each marked; "Yes" for one overwrites it; an unreadable source fails
// with its own line end and the next is converted.
TEST_F(OldDocumentConversion, OverwriteAnswersAndFailures)
{
    std::vector<std::filesystem::path> sources, outputs;
    for (const char* name : {"a.rvj", "b.rvj", "c.rvj"}) {
        sources.push_back(saveAs(source / name));
        outputs.push_back(OldDocumentOutputPath(sources.back(), source.path(), {}, true));
        putFileBytes(outputs.back(), "older");
    }
    int asked = 0;
    OldDocumentRun run = ConvertOldDocuments(sources, outputs, [&](const auto&) {
        ++asked;
        return OverwriteAnswer{false, true};
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(run.kept, 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(run.report[i], u"Input:" + sources[i].u16string() + u"\tOutput:" +
                                     outputs[i].u16string() + kReportKept + u"\n");
        EXPECT_EQ(fileBytes(outputs[i]), "older");
    }

    putFileBytes(sources[1], "not a document");
    run = ConvertOldDocuments(sources, outputs, [](const auto&) {
        return OverwriteAnswer{true, false};
    });
    ASSERT_EQ(run.report.size(), 3u);
    EXPECT_EQ(run.converted, 2u);
    EXPECT_EQ(run.failed, 1u);
    EXPECT_EQ(run.report[0], u"Input:" + sources[0].u16string() + u"\tOutput:" +
                                 outputs[0].u16string() + kReportOverwritten + u"\n");
    EXPECT_EQ(run.report[1], u"Input:" + sources[1].u16string() + u"\tOutput:" +
                                 outputs[1].u16string() + kReportOverwritten + kReportFailed +
                                 u"\n");
    EXPECT_EQ(fileBytes(outputs[1]), "older"); // a failed conversion leaves it
    EXPECT_NE(fileBytes(outputs[2]), "older");
}

// The report goes to the destination, or beside the sources when they are
// converted in place without one; never to a folder nobody chose.
TEST_F(OldDocumentConversion, ReportBesideTheOutputs)
{
    EXPECT_EQ(ReportFolder("/s", "/d", false), std::filesystem::path("/d"));
    EXPECT_EQ(ReportFolder("/s", "/d", true), std::filesystem::path("/d"));
    EXPECT_EQ(ReportFolder("/s", "", true), std::filesystem::path("/s"));
    EXPECT_TRUE(ReportFolder("/s", "", false).empty());
    EXPECT_FALSE(WriteConversionReport({}, {u"x\n"}));

    ASSERT_TRUE(WriteConversionReport(destination.path(), {u"Input:a\tOutput:b\n", u"ü\n"}));
    EXPECT_EQ(fileBytes(destination / "report.txt"), "Input:a\tOutput:b\n\xC3\xBC\n");
    ASSERT_TRUE(WriteConversionReport(destination.path(), {u"again\n"}));
    EXPECT_EQ(fileBytes(destination / "report.txt"), "again\n");
}
