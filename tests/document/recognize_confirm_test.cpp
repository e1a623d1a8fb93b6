// Confirming recognised text on a real document: the string dialog's
// answers against the text entities they must leave (heights worked out
// by hand from the font-height rule), corrections fed back to a training
// file written and read by the classifier's own file code, and a
// recognition of an empty selection that asks nothing.
#include "tests/document/undo_support.h"

#include "dialogs/model/dlg_conv_char_image.h"
#include "dialogs/model/dlg_conv_text_image.h"
#include "dialogs/model/dlg_get_string.h"
#include "dialogs/model/text_settings.h"
#include "document/recognize_confirm.h"
#include "entities/text.h"
#include "raster/edit/img_recognize.h"
#include "recognition/icr_train_file.h"

#include <cmath>
#include <cstring>

namespace {

using Answer = ScriptedDialogHost::Answer;

class RecognizeConfirmTest : public UndoTest {
protected:
    void SetUp() override
    {
        ResetOptionValues();
        ResetTextSettings();
        UndoTest::SetUp();
        previousHost_ = installDialogHost(&answers);
        SetActiveDocument(doc.get());
        InstallRecognitionConfirm();
        RecognitionGlue& glue = recognitionGlue();
        glue = RecognitionGlue{};
        glue.target = &root();
        glue.pixelsPerMm = {10, 10};
    }
    void TearDown() override
    {
        recognitionPreview() = RecognitionPreview{};
        recognitionGlue() = RecognitionGlue{};
        IcrReleaseAll();
        SetActiveDocument(nullptr);
        installDialogHost(previousHost_);
        UndoTest::TearDown();
        ResetTextSettings();
        ResetOptionValues();
    }

    // Hands `strings` (ASCII) with their heights to the string callback,
    // positions 100 pixels apart.
    int32_t confirm(std::vector<std::string> strings, std::vector<double> heights)
    {
        std::vector<char*> pointers;
        std::vector<double> positions;
        for (size_t i = 0; i < strings.size(); ++i) {
            pointers.push_back(strings[i].data());
            positions.push_back(100.0 * double(i + 1));
            positions.push_back(200.0);
        }
        return ConfirmRecognizedStrings(int32_t(strings.size()), pointers.data(), heights.data(),
                                        positions.data(), 0, 1);
    }
    // Answers queued in order, kept across showings (the document's
    // answering host drops what a showing left).
    ScriptedDialogHost answers;
    DialogHost* previousHost_ = nullptr;

    std::vector<const CKRVText*> texts()
    {
        std::vector<const CKRVText*> out;
        for (int32_t i = 0; i < root().Count(); ++i)
            if (root().At(i)->GetType() == kTypeText)
                out.push_back(static_cast<const CKRVText*>(root().At(i)));
        return out;
    }
};

// A string 20 pixels high gets font height -(20 + 3) at scale 1/1: its
// text measures 23 pixels, 2.3 mm at this document's 10 pixels a mm.
TEST_F(RecognizeConfirmTest, RecognisedHeightBecomesTheFontHeight)
{
    answers.Queue(DialogKind::GetString, Answer({}, kIdOk));
    confirm({"AB"}, {20});
    ASSERT_EQ(answers.ShownCount(DialogKind::GetString), 1u);
    EXPECT_EQ(answers.Shown<CDlgGetString>(DialogKind::GetString).font.height, -23);
    const auto made = texts();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->text, u"AB");
    EXPECT_NEAR(made[0]->height, 2.3, 1e-5);
    // (100, 200) pixels is (10, 20) mm; the baseline sits h / 6 below.
    EXPECT_NEAR(made[0]->insert.x, 10 - 2.3 / 11, 1e-5);
    EXPECT_NEAR(made[0]->insert.y, 20 + 2.3 / 6, 1e-5);
    EXPECT_EQ(recognitionGlue().cancel, 0);
    EXPECT_EQ(recognitionGlue().firstResult, 0);
}

TEST_F(RecognizeConfirmTest, FixedTextHeightWinsOverTheRasterHeight)
{
    textSettings().fixedSize = true;
    textSettings().recognitionFixedSize = true;
    textSettings().lastTypedSizeMm = 3.5;
    answers.Always(DialogKind::GetString, Answer({}, kIdOk));
    confirm({"A", "BC", "D"}, {12, 31, 55});
    const auto made = texts();
    ASSERT_EQ(made.size(), 3u);
    for (const CKRVText* t : made)
        EXPECT_DOUBLE_EQ(t->height, 3.5);
}

// Stop on the second of five keeps the first; cancelling every string
// ends as if stopped; the counter counts the strings.
TEST_F(RecognizeConfirmTest, StopAndCancelEndTheConfirmation)
{
    answers.Queue(DialogKind::GetString, Answer({}, kIdOk));
    answers.Queue(DialogKind::GetString, Answer({}, kIdOk, {"stop"}));
    confirm({"A", "B", "C", "D", "E"}, {20, 20, 20, 20, 20});
    EXPECT_EQ(answers.ShownCount(DialogKind::GetString), 2u);
    EXPECT_EQ(answers.Loaded(DialogKind::GetString)[1].at("counter"),
              FieldValue(std::u16string(u"2/5")));
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0]->text, u"A");
    EXPECT_EQ(recognitionGlue().cancel, 1);

    recognitionGlue().cancel = 0;
    answers.Clear(DialogKind::GetString);
    answers.Always(DialogKind::GetString, Answer({}, kIdCancel));
    confirm({"F", "G"}, {20, 20});
    EXPECT_EQ(texts().size(), 1u);
    EXPECT_EQ(recognitionGlue().cancel, 1);
}

// A selection without characters: nothing delivered, nothing asked.
TEST_F(RecognizeConfirmTest, EmptySelectionAsksNothing)
{
    selectWindow(0, 0, 0, kWidth - 1, kHeight - 1);
    EXPECT_EQ(doc->Layer(0).RecognizeText(&root()), 0);
    EXPECT_TRUE(answers.shown.empty());
    EXPECT_EQ(root().Count(), 0);
}

// The character callback: OK hands back the edited label in code page
// 932 and trains as the option says; ignore answers -1.
TEST_F(RecognizeConfirmTest, CharacterVerifyHandsBackWholeCharacters)
{
    const auto draw = [](int32_t, int32_t, IcrLineFunction line) { line(10, 20, 30); };
    struct Case {
        int32_t trainOption;
        Answer answer;
        int32_t result, train;
        std::string label;
    } cases[] = {
        {1, Answer({{"character", std::u16string(u"ア")}}), 1, 1, "\x83\x41"},
        {0, Answer({{"character", std::u16string(u"I")}}), 1, 0, "I"},
        {1, Answer({}, kIdOk, {"ignore"}), -1, 0, "\x82\xa0"},
    };
    for (const Case& c : cases) {
        Options().ConvText.train = c.trainOption;
        answers.Queue(DialogKind::ConvCharImage, c.answer);
        char label[8] = "\x82\xa0";
        double size = 20, orientation = 0;
        int32_t train = 7;
        EXPECT_EQ(VerifyRecognizedChar(1, label, 8, &size, &orientation, 50, draw, draw, &train),
                  c.result);
        EXPECT_EQ(std::string(label), c.label);
        EXPECT_EQ(train, c.train);
    }
    // The glyph was drawn into the picture: row 30, columns 10 to 20.
    const auto& shown = answers.Shown<CDlgConvCharImage>(DialogKind::ConvCharImage);
    EXPECT_EQ(shown.character, u"あ");
    EXPECT_EQ(shown.picture.At(15, 30), 0x000000u);
    EXPECT_EQ(shown.picture.At(15, 31), 0xFFFFFFu);
    // Without draw functions the label becomes "?" unasked.
    char label[8] = "X";
    double size = 20, orientation = 0;
    int32_t train = 7;
    EXPECT_EQ(VerifyRecognizedChar(1, label, 8, &size, &orientation, 50, nullptr, nullptr, &train),
              1);
    EXPECT_EQ(std::string(label), "?");
    EXPECT_EQ(answers.ShownCount(DialogKind::ConvCharImage), 3u);
}

// The operation accepts a confident character unasked, the document's
// command still asks.
TEST_F(RecognizeConfirmTest, ConfidentCharacterAcceptedOnlyByTheOperation)
{
    Options().ConvText.mode = 1;
    Options().ConvText.minConfidence = 90;
    const auto draw = [](int32_t, int32_t, IcrLineFunction) {};
    char label[8] = "A";
    double size = 20, orientation = 0;
    int32_t train = 0;
    EXPECT_EQ(VerifyRecognizedCharForOp(1, label, 8, &size, &orientation, 92, draw, draw, &train),
              1);
    EXPECT_EQ(train, 1);
    EXPECT_EQ(answers.ShownCount(DialogKind::ConvCharImage), 0u);
    answers.Queue(DialogKind::ConvCharImage, Answer());
    EXPECT_EQ(VerifyRecognizedChar(1, label, 8, &size, &orientation, 92, draw, draw, &train), 1);
    EXPECT_EQ(answers.ShownCount(DialogKind::ConvCharImage), 1u);
    EXPECT_EQ(VerifyRecognizedCharForOp(1, label, 8, &size, &orientation, 89, draw, draw, &train),
              0); // asked: no answer queued, cancelled
    EXPECT_EQ(answers.ShownCount(DialogKind::ConvCharImage), 2u);
}

// Where the preview starts each string's text, the top-left of its cell,
// for a string turned with the rectangle. A string 20 pixels high at the
// default 200 dpi is h = (23 + 0.5) / (200 / 25.399999) = 2.984500 mm; at
// 4 view pixels a mm its font is -trunc(4h + 0.5) = -12 pixels, and the
// test context measures it 12 pixels high: th = 12 / 7.874016 = 1.524 mm.
// Its position (300, 200) pixels at 10 a mm is (30, 20) mm. Turned by a,
// moved by (-th / 11, th / 6) and turned back, the baseline point lies at
//   a = 0:    (30 - th/11, 20 + th/6) = (29.861, 20.254) mm -> (119, 81)
//   a = 90°:  (30 + th/6, 20 + th/11) = (30.254, 20.139) mm -> (121, 81)
//   a = 180°: (30 + th/11, 20 - th/6) = (30.139, 19.746) mm -> (121, 79)
// view pixels; less (0, 12) turned by -a, (0, 12), (12, 0) and (0, -12).
TEST_F(RecognizeConfirmTest, PreviewPlacesEachTextAtItsTurnedCell)
{
    RecognitionPreview& preview = recognitionPreview();
    preview.viewPixelsPerMm = 4;
    preview.before = DialogPicture(200, 200, 0xFFFFFF);
    const double pi = std::acos(-1.0);
    struct Case {
        double angle;
        int32_t x, y;
    } cases[] = {{0, 119, 69}, {pi / 2, 109, 81}, {pi, 121, 91}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        recognitionGlue().textAngle = c.angle;
        answers.Queue(DialogKind::ConvTextImage, Answer({}, kIdCancel));
        std::string text = "AB";
        char* strings[] = {text.data()};
        double heights[] = {20};
        double positions[] = {300, 200};
        EXPECT_EQ(ConfirmRecognizedStringsForOp(1, strings, heights, positions, 0, 1), 0);
        const auto& shown = answers.Shown<CDlgConvTextImage>(
            DialogKind::ConvTextImage, answers.ShownCount(DialogKind::ConvTextImage) - 1);
        ASSERT_EQ(shown.items.size(), 1u);
        EXPECT_EQ(shown.items[0].font.height, -12);
        EXPECT_EQ(shown.items[0].x, c.x);
        EXPECT_EQ(shown.items[0].y, c.y);
    }
    // The preview's corner, 5 and 7 pixels to the right of and below the
    // view's sheet origin, moves every item back by as much.
    preview.originX = 5;
    preview.originY = 7;
    recognitionGlue().textAngle = 0;
    answers.Queue(DialogKind::ConvTextImage, Answer({}, kIdCancel));
    std::string text = "AB";
    char* strings[] = {text.data()};
    double heights[] = {20};
    double positions[] = {300, 200};
    (void)ConfirmRecognizedStringsForOp(1, strings, heights, positions, 0, 1);
    const auto& shown = answers.Shown<CDlgConvTextImage>(
        DialogKind::ConvTextImage, answers.ShownCount(DialogKind::ConvTextImage) - 1);
    EXPECT_EQ(shown.items[0].x, 114);
    EXPECT_EQ(shown.items[0].y, 62);
}

// Corrections relabel stored patterns of the training file. The file is
// made by the classifier's own writer from patterns built here, and read
// back by its reader after the classifier saved it.
class TrainCorrectionsTest : public RecognizeConfirmTest {
protected:
    std::filesystem::path file;
    int32_t fileId = -1;

    static IcrPattern pattern(const char* label, uint8_t mark)
    {
        IcrPattern p{};
        std::strncpy(p.label, label, ICR_LABEL_BYTES);
        p.cells[0][0] = mark; // tells the patterns apart
        p.size = p.gsize = 20;
        return p;
    }
    void open(const IcrPatternList& patterns)
    {
        file = path("train.icr");
        int32_t written = 0;
        std::ofstream(file, std::ios::binary) << IcrEncodeTrainFile(patterns);
        (void)written;
        std::string name = file.string();
        reditICROpen o{};
        o.loadAnyFile = 1;
        o.fileName = name.data();
        ASSERT_EQ(RasterEdit(REDIT_TEXT_ICR_OPEN, &o), 0);
        fileId = o.fileID;
        reditICRTrain t{fileId, 1};
        ASSERT_EQ(RasterEdit(REDIT_TEXT_ICR_TRAIN, &t), REDIT_OK);
    }
    // The labels by mark after saving, as the reader finds them.
    std::map<int, std::string> saved()
    {
        std::string name = file.string();
        reditICRSave s{};
        s.fileName = name.data();
        s.fileID = fileId;
        EXPECT_EQ(RasterEdit(REDIT_TEXT_ICR_SAVE, &s), 0);
        IcrPatternList read;
        EXPECT_EQ(IcrReadTrainFile(true, file, read), ICR_FILE_OK);
        std::map<int, std::string> labels;
        for (const IcrPattern& p : read)
            labels[p.cells[0][0]] = std::string(p.label, ICR_LABEL_BYTES);
        return labels;
    }
    static std::string field(const char* bytes)
    {
        std::string s(bytes);
        s.resize(ICR_LABEL_BYTES, '\0');
        return s;
    }
};

TEST_F(TrainCorrectionsTest, OneCorrectedCharacterRelabelsOnePattern)
{
    // Two patterns labelled 1, one labelled A.
    open({pattern("1", 1), pattern("1", 2), pattern("A", 3)});
    EXPECT_EQ(TrainTextCorrections(u"A1B", u"AIBC", 0), 0);
    EXPECT_EQ(TrainTextCorrections(u"A1B", u"AIB", 0.4), 1);
    const auto labels = saved();
    ASSERT_EQ(labels.size(), 3u);
    int relabelled = 0;
    for (int mark : {1, 2}) {
        EXPECT_TRUE(labels.at(mark) == field("I") || labels.at(mark) == field("1"));
        relabelled += labels.at(mark) == field("I");
    }
    EXPECT_EQ(relabelled, 1);
    EXPECT_EQ(labels.at(3), field("A"));
}

TEST_F(TrainCorrectionsTest, LongerCorrectionRelabelsNothing)
{
    open({pattern("1", 1)});
    EXPECT_EQ(TrainTextCorrections(u"A1B", u"AIBC", 0), 0);
    EXPECT_EQ(TrainTextCorrections(u"A1B", u"A1B", 0), 1);
    EXPECT_EQ(saved().at(1), field("1"));
}

// Japanese corrections keep whole characters: the two-byte label of あ
// (82 A0) is found and becomes the two bytes of ア (83 41), not a first
// byte spliced onto the old second one.
TEST_F(TrainCorrectionsTest, DoubleByteCharactersGoInWhole)
{
    open({pattern("\x82\xa0", 1), pattern("\x88\x9f", 2), pattern("1", 3)});
    EXPECT_EQ(TrainTextCorrections(u"あ1亜", u"ア1亜", 0), 1);
    EXPECT_EQ(TrainTextCorrections(u"1", u"漢", 0), 1);
    const auto labels = saved();
    EXPECT_EQ(labels.at(1), field("\x83\x41"));
    EXPECT_EQ(labels.at(2), field("\x88\x9f"));
    EXPECT_EQ(labels.at(3), field("\x8a\xbf"));
}

} // namespace
