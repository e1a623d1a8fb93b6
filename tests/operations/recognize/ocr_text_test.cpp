// Recognition through the outside recognizer on the operation bench, with
// a fake recognizer written by the test: a script that records its
// arguments, keeps a copy of the image it was given and writes a chosen
// text (any bytes) as "<base>.txt", or nothing. The zone's image is
// compared with a naive bit array of the picture read back by libtiff;
// heights are worked out by hand with the model font (a character is half
// its height wide).
//
// The bench shows 2 client pixels a millimetre; the image of the raster
// layer has 5 pixels a millimetre.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_ocr_text.h"
#include "dialogs/model/text_settings.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/draw/font_table.h"
#include "entities/group/group.h"
#include "entities/text.h"
#include "environment/option_values.h"
#include "operations/recognize/op_ocr_text.h"
#include "operations/recognize/recognize_makers.h"
#include "resources/command_ids.h"
#include "tests/operations/picture_bench.h"
#include "tests/support/bench_rows.h"
#include "tests/support/operation_bench.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kColumns = 1000, kRows = 500;

// Records its arguments (NUL-terminated) in $FAKE_OCR_LOG, copies its
// image to $FAKE_OCR_IMAGE and writes $FAKE_OCR_TEXT, when that names a
// file, to "<base>.txt".
constexpr char kFakeRecognizer[] = R"(#!/bin/sh
: > "$FAKE_OCR_LOG"
for a in "$@"; do printf '%s\0' "$a" >> "$FAKE_OCR_LOG"; done
cp "$1" "$FAKE_OCR_IMAGE"
if [ -f "$FAKE_OCR_TEXT" ]; then cat "$FAKE_OCR_TEXT" > "$2.txt"; fi
exit 3
)";

// Answers the recognition dialog by running `act` on the open model while
// the operation waits in it.
class ActingHost : public DialogHost {
public:
    std::function<int(CDlgOcrText&)> act;
    std::vector<std::u16string> texts; // as each showing opened
    int Show(CjxDialog& dialog) override
    {
        if (dialog.Kind() != DialogKind::OcrText)
            return scriptedDialogHost().Show(dialog);
        auto& ocr = static_cast<CDlgOcrText&>(dialog);
        texts.push_back(ocr.text);
        return act ? act(ocr) : kIdOk;
    }
};

class OcrTextTest : public PictureBenchTest {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        ResetTextSettings();
        PictureBenchTest::SetUp();
        savedFont_ = CurrentTextFont;
        savedTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        hadTmp_ = std::getenv("TMPDIR") != nullptr;
        temp = dir / "tmp";
        fs::create_directories(temp);
        ::setenv("TMPDIR", temp.c_str(), 1);
        recognizer = dir / "fake-ocr";
        writeRecognizer(recognizer);
        Options().OcrProgram = recognizer.u16string();
        ::setenv("FAKE_OCR_LOG", path("argv.log").c_str(), 1);
        ::setenv("FAKE_OCR_IMAGE", path("image.tif").c_str(), 1);
        ::setenv("FAKE_OCR_TEXT", path("answer.txt").c_str(), 1);
        previousHost_ = installDialogHost(&host);
        bench = std::make_unique<OperationBench>();
        Options().PointMode.on = 0;
        bench->Manager().UseFactoryTable(RecognizeFactoryTable());
        ASSERT_TRUE(Doc().AllocLayerTable());
        Doc().layerCount = 1;
        Doc().Layer(0).visible = 1;
        Doc().activeLayer = 0;
        fillRect(picture, 100, 210, 200, 240); // in the zone 10 … 60 × 40 … 50 mm
        fillRect(picture, 400, 210, 450, 240); // right of it
        LoadPicture();
    }
    void TearDown() override
    {
        bench.reset();
        installDialogHost(previousHost_);
        CurrentTextFont = savedFont_;
        if (hadTmp_)
            ::setenv("TMPDIR", savedTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        for (const char* name : {"FAKE_OCR_LOG", "FAKE_OCR_IMAGE", "FAKE_OCR_TEXT"})
            ::unsetenv(name);
        PictureBenchTest::TearDown();
        ResetTextSettings();
    }

    static void writeRecognizer(const fs::path& at)
    {
        std::ofstream(at, std::ios::binary) << kFakeRecognizer;
        fs::permissions(at, fs::perms::owner_all);
    }
    void Answer(const std::string& bytes)
    {
        std::ofstream(path("answer.txt"), std::ios::binary | std::ios::trunc) << bytes;
    }
    void Start()
    {
        ASSERT_EQ(bench->Manager().CreateOperation(ID_EDIT_OCRTEXT, 0), 1);
        op = dynamic_cast<VCKOpOCRText*>(bench->Manager().MainOperation());
        ASSERT_NE(op, nullptr);
    }
    // The arguments the recognizer was started with.
    std::vector<std::string> Arguments()
    {
        std::ifstream in(path("argv.log"), std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        size_t start = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == '\0') {
                args.push_back(all.substr(start, i - start));
                start = i + 1;
            }
        return args;
    }
    bool TempIsEmpty() const { return fs::is_empty(temp); }

    CKRsVtGrp& Root() { return *Doc().RootGroup(); }
    void Run(std::vector<BenchRow> rows) { bench->Run(rows); }
    const CKRVText& Placed(int32_t index = 0)
    {
        const auto* text = dynamic_cast<const CKRVText*>(Root().At(index));
        EXPECT_NE(text, nullptr);
        return *text;
    }
    void LoadPicture() { ShowPicture(picture, "scan.tif"); }
    const std::vector<HeadlessUi::Message>& Messages() { return bench->Ui().messages(); }

    ActingHost host;
    VCKOpOCRText* op = nullptr;
    BitModel picture{kRows, kColumns};
    fs::path temp, recognizer;

private:
    LogFont savedFont_;
    std::string savedTmp_;
    bool hadTmp_ = false;
    DialogHost* previousHost_ = nullptr;
};

} // namespace

// The two corners in any order: the same zone, the same image given to
// the recognizer (the zone's pixels and nothing else), the text at the
// zone's lower-left corner on the screen, one line the zone's height.
TEST_F(OcrTextTest, CornersInEitherOrderGiveTheSameZone)
{
    Start();
    EXPECT_EQ(op->GetTitle(), u"文字認識");
    EXPECT_EQ(op->GetStatusPrompt(), u"ゾーン1点目を指定してください。");
    EXPECT_EQ(op->GetKeyInPrompt(), u"1点目指定");
    Answer("AB\n");
    const tagDVT2D corners[][2] = {
        {{10, 40}, {60, 50}}, {{60, 50}, {10, 40}}, {{10, 50}, {60, 40}}, {{60, 40}, {10, 50}}};
    for (const auto& c : corners) {
        const int32_t before = Root().Count();
        Run({Click(c[0].x, c[0].y)});
        EXPECT_EQ(op->GetStep(), 1);
        EXPECT_EQ(op->GetStatusPrompt(), u"ゾーン2点目を指定してください。");
        EXPECT_EQ(op->GetKeyInPrompt(), u"2点目指定");
        Run({Click(c[1].x, c[1].y)});
        EXPECT_EQ(op->GetStep(), 0);
        EXPECT_EQ(op->ZoneWidthPixels(), 100);
        EXPECT_EQ(op->ZoneHeightPixels(), 20);
        ASSERT_EQ(Root().Count(), before + 1);
        const CKRVText& text = Placed(before);
        EXPECT_EQ(text.text, u"AB");
        EXPECT_EQ(text.insert, (tagDVT2D{10, 50}));
        EXPECT_EQ(text.dir, (tagDVT2D{1, 0}));
        EXPECT_DOUBLE_EQ(text.height, 10);
        EXPECT_DOUBLE_EQ(text.textWidth, 10);
        EXPECT_EQ(text.squeeze, 0);
        // The image is the zone's window: columns 50 … 300, rows 200 … 250.
        const TiffRead image = readTiff(path("image.tif"));
        ASSERT_TRUE(image.ok);
        BitModel want(51, 251);
        for (uint32_t y = 0; y < want.rows; ++y)
            for (uint32_t x = 0; x < want.columns; ++x)
                want.at(x, y) = picture.at(50 + x, 200 + y);
        EXPECT_EQ(image.model, want);
        EXPECT_FALSE(Doc().Layer(0).hasSelection) << "the selection goes afterwards";
        EXPECT_TRUE(TempIsEmpty());
    }
    EXPECT_EQ(host.texts.size(), 4u);
}

// The heights: one line the zone's height, n lines its height / n, a text
// wider than the zone shrunk to its width, the dialog's fixed height as
// typed; a fixed height above the zone's sets the squeeze flag.
TEST_F(OcrTextTest, HeightsOfThePlacedText)
{
    struct Case {
        const char* output;
        bool fixed;
        double fixedMm;
        const char16_t* text;
        double height, width; // mm
        int32_t squeeze;
    };
    const Case cases[] = {
        {"AB\n", false, 0, u"AB", 10, 10, 0},
        {"AB\nCD\n", false, 0, u"AB\r\nCD", 5, 5, 0},            // 20 pixels for two lines
        {"AB\nCD\nEF", false, 0, u"AB\r\nCD\r\nEF", 3, 3, 0},    // 20 / 3 = 6 pixels
        {"ABCDEFGHIJKL", false, 0, u"ABCDEFGHIJKL", 8.5, 48, 0}, // 120 pixels in 100
        {"AB", true, 4, u"AB", 4, 4, 0},
        {"AB", true, 10, u"AB", 10, 10, 0}, // as high as the zone
        {"AB", true, 15, u"AB", 15, 15, 1}, // higher than the zone
    };
    Start();
    for (const Case& c : cases) {
        Answer(c.output);
        host.act = [&c](CDlgOcrText& dialog) {
            dialog.fixedHeight = c.fixed;
            dialog.height = c.fixedMm;
            return kIdOk;
        };
        const int32_t before = Root().Count();
        Run({Click(10, 40), Click(60, 50)});
        ASSERT_EQ(Root().Count(), before + 1) << c.output;
        const CKRVText& text = Placed(before);
        EXPECT_EQ(text.text, c.text);
        EXPECT_DOUBLE_EQ(text.height, c.height) << c.output;
        EXPECT_DOUBLE_EQ(text.textWidth, c.width) << c.output;
        EXPECT_EQ(text.squeeze, c.squeeze) << c.output;
        EXPECT_EQ(text.insert, (tagDVT2D{10, 50}));
    }
    EXPECT_EQ(host.texts.back(), u"AB") << "the text as read";
}

// The dialog opens with the fixed text size of the text settings; each
// change it reports through the frame's command reaches the preview, and
// the preview fits the text as typed.
TEST_F(OcrTextTest, TheDialogDrivesThePreview)
{
    textSettings().fixedSize = true;
    textSettings().fixedSizeMm = 6;
    Start();
    Answer("AB\n");
    host.act = [this](CDlgOcrText& dialog) {
        EXPECT_TRUE(dialog.fixedHeight);
        EXPECT_DOUBLE_EQ(dialog.height, 6);
        EXPECT_FALSE(dialog.deleteArea);
        EXPECT_EQ(op->Prototype().text, u"AB");
        EXPECT_EQ(op->Prototype().insert, (tagDVT2D{10, 50}));
        bench->Frame().sent.clear();
        dialog.text = u"XY\r\nZ";
        dialog.fixedHeight = false;
        (void)dialog.OnButton("text");
        EXPECT_EQ(bench->Frame().sent, std::vector<uint32_t>{kOcrTextChanged});
        EXPECT_TRUE(Doc().OnCmdMsg(kOcrTextChanged)) << "the operation takes the change";
        EXPECT_EQ(op->Prototype().text, u"XY\r\nZ");
        return kIdOk;
    };
    Run({Click(10, 40), Click(60, 50)});
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_EQ(Placed().text, u"XY\r\nZ");
    EXPECT_DOUBLE_EQ(Placed().height, 5) << "two lines in the zone, the fixed height off";
    EXPECT_TRUE(op->Prototype().text.empty());

    // The preview reaches beyond the zone: once the dialog is gone the
    // whole view is drawn again, so no piece of it stays on screen.
    ASSERT_FALSE(bench->Frame().viewUpdates.empty());
    EXPECT_FALSE(bench->Frame().viewUpdates.back().box.has_value());

    // "終了(&E)" places nothing; the selection goes all the same, and so
    // does the preview.
    host.act = [](CDlgOcrText&) { return kIdCancel; };
    bench->Frame().viewUpdates.clear();
    Run({Click(10, 40), Click(60, 50)});
    EXPECT_EQ(Root().Count(), 1);
    EXPECT_FALSE(Doc().Layer(0).hasSelection);
    EXPECT_EQ(op->GetStep(), 0);
    ASSERT_FALSE(bench->Frame().viewUpdates.empty());
    EXPECT_FALSE(bench->Frame().viewUpdates.back().box.has_value());
}

// "文字列配置に選択領域を削除(&D)": the zone's black pixels go, those beside
// stay, under one record of type 65 whose undo brings back the pixels and
// takes the text away in one step.
TEST_F(OcrTextTest, ReplaceErasesTheZoneAndUndoesInOneStep)
{
    BitModel inside(kRows, kColumns);
    fillRect(inside, 100, 210, 200, 240);
    const BitModel erased = andNotModels(picture, inside);
    Start();
    Answer("AB\n");
    host.act = [](CDlgOcrText& dialog) {
        dialog.deleteArea = true;
        return kIdOk;
    };
    Run({Click(10, 40), Click(60, 50)});
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_EQ(whole(Doc().Layer(0)), erased);
    EXPECT_EQ(Doc().IsModified(), 1);
    ASSERT_EQ(Doc().UndoManager().RecordCount(), 1);
    EXPECT_EQ(Doc().UndoManager().Current()->GetType(), 65);

    ASSERT_EQ(Doc().UndoManager().Undo(), 1);
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(whole(Doc().Layer(0)), picture);
    ASSERT_EQ(Doc().UndoManager().Redo(), 1);
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_EQ(Placed().text, u"AB");
    EXPECT_EQ(whole(Doc().Layer(0)), erased);

    // The choice stays for the next zone; without it a plain record.
    host.act = [](CDlgOcrText& dialog) {
        EXPECT_TRUE(dialog.deleteArea);
        dialog.deleteArea = false;
        return kIdOk;
    };
    Run({Click(75, 40), Click(95, 50)});
    ASSERT_EQ(Root().Count(), 2);
    EXPECT_EQ(Doc().UndoManager().Current()->GetType(), 21);
    EXPECT_EQ(whole(Doc().Layer(0)), erased);
}

// What the recognizer gives back that is no text: invalid UTF-8 comes to
// the dialog with U+FFFD in place of the bad bytes; nothing at all, an
// empty file or only blank lines is said in a message and opens no
// dialog.
TEST_F(OcrTextTest, WhatComesBack)
{
    Start();
    Answer("A\x80"
           "B\xE3\x81");
    host.act = [](CDlgOcrText&) { return kIdCancel; };
    Run({Click(10, 40), Click(60, 50)});
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(host.texts[0], u"A\uFFFDB\uFFFD");

    const char* outputs[] = {"", " \n\f\n", nullptr};
    for (const char* output : outputs) {
        bench->Ui().reset();
        if (output)
            Answer(output);
        else
            fs::remove(path("answer.txt"));
        Run({Click(10, 40), Click(60, 50)});
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].text, u"文字を認識できませんでした。");
        EXPECT_EQ(Messages()[0].icon, MessageIcon::Information);
        EXPECT_EQ(host.texts.size(), 1u);
        EXPECT_FALSE(Doc().Layer(0).hasSelection);
        EXPECT_TRUE(TempIsEmpty());
    }
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_EQ(Doc().UndoManager().RecordCount(), 0);
}

// A recognizer that cannot be started: its path as given and the
// message; nothing left behind.
TEST_F(OcrTextTest, AMissingRecognizerIsSaid)
{
    Start();
    const fs::path missing = dir / "no such" / "tesseract";
    Options().OcrProgram = missing.u16string();
    Answer("AB");
    Run({Click(10, 40), Click(60, 50)});
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text,
              missing.u16string() + u"を起動できません。\n実行環境を確認してください。");
    EXPECT_EQ(Messages()[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(host.texts.empty());
    EXPECT_EQ(Root().Count(), 0);
    EXPECT_FALSE(Doc().Layer(0).hasSelection);
    EXPECT_TRUE(TempIsEmpty());
    EXPECT_EQ(op->GetStep(), 0);
}

// Blanks, quotes, a leading "-" and ";" in the recognizer's path and in
// the temporary folder's reach the recognizer as they are, one argument
// each; the image and the output base lie in a folder of their own, which
// is gone afterwards with what the recognizer wrote.
TEST_F(OcrTextTest, ArgumentsPassUnchanged)
{
    const fs::path odd = dir / "-a b \"q\" 'r' ;x";
    fs::create_directories(odd / "-t m p;");
    ::setenv("TMPDIR", (odd / "-t m p;").c_str(), 1);
    const fs::path program = odd / "-ocr \"x\" ;y";
    writeRecognizer(program);
    Options().OcrProgram = program.u16string();
    Start();
    Answer("AB");
    Run({Click(10, 40), Click(60, 50)});
    ASSERT_EQ(Root().Count(), 1) << "the recognizer ran";
    const std::vector<std::string> args = Arguments();
    ASSERT_EQ(args.size(), 4u);
    const fs::path image = args[0], base = args[1];
    EXPECT_EQ(image.filename(), "__TempOcrTiff__.tif");
    EXPECT_EQ(base.filename(), "__TempOcrText__");
    EXPECT_EQ(image.parent_path(), base.parent_path());
    EXPECT_EQ(image.parent_path().parent_path(), odd / "-t m p;");
    EXPECT_EQ(args[2], "-l");
    EXPECT_EQ(args[3], "jpn");
    EXPECT_FALSE(fs::exists(image.parent_path())) << "the folder goes with the run";
    EXPECT_TRUE(fs::is_empty(odd / "-t m p;"));
}

// Raster selected when the command starts: its bounds are recognized at
// once and the operation waits for a zone.
TEST_F(OcrTextTest, ASelectionIsRecognizedAtTheStart)
{
    const gPoint a{40, 190}, b{260, 260};
    ASSERT_EQ(Doc().Layer(0).SelectWindow(&a, &b, 0), 1);
    Doc().Layer(0).UpdateSelectionFlag();
    ASSERT_TRUE(Doc().Layer(0).hasSelection);
    Answer("AB");
    Start();
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(op->GetStep(), 0);
    ASSERT_EQ(Root().Count(), 1);
    // The selection's bounds are those of its black pixels: 100 … 200 ×
    // 210 … 240, at 5 pixels a millimetre.
    EXPECT_EQ(Placed().insert, (tagDVT2D{20, 48}));
    EXPECT_FALSE(Doc().Layer(0).hasSelection);
}

// The right button steps back from the second corner.
TEST_F(OcrTextTest, StepBack)
{
    Start();
    Run({Click(10, 40)});
    EXPECT_EQ(op->GetStep(), 1);
    const BenchRow right[] = {{.input = BenchInput::RightDown}, {.input = BenchInput::RightUp}};
    bench->Run(right);
    EXPECT_EQ(op->GetStep(), 0);
    EXPECT_TRUE(host.texts.empty());
}
