// The operation bench over a one-layer raster document for the scale and
// survey operations and commands: the manager takes this folder's command
// handlers, snapping is off, and the dialogs are answered by the scripted
// host, whose queues start and end empty.
//
// The bench shows 2 client pixels a millimetre with the sheet's top-left
// at client (0, 50); the layer's image, 1000 × 500 pixels, has 5 pixels a
// millimetre over the 200 × 100 mm sheet.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_measure.h"
#include "dialogs/model/dlg_warping_graph.h"
#include "environment/option_values.h"
#include "operations/survey/survey_makers.h"
#include "tests/raster/edit/img_layer_support.h"
#include "tests/support/operation_bench.h"

class SurveyTest : public ImgLayerTest {
protected:
    static constexpr double kPpm = 5;
    static constexpr double kDpi = 127;
    static constexpr uint32_t kColumns = 1000, kRows = 500;
    static constexpr DialogKind kKinds[] = {DialogKind::Measure2P, DialogKind::SetMeasure,
                                            DialogKind::SetMeasure2, DialogKind::Distance,
                                            DialogKind::WarpingGraph};

    void SetUp() override
    {
        ResetOptionValues();
        Options().PointMode.on = 0;
        ImgLayerTest::SetUp();
        clearDialogs();
        bench = std::make_unique<OperationBench>();
        CFsDoc& doc = Doc();
        doc.pixelsPerMmX = doc.pixelsPerMmY = kPpm;
        doc.resolutionX = doc.resolutionY = kDpi;
        doc.vectorMode = 0;
        ASSERT_TRUE(doc.AllocLayerTable());
        picture = BitModel(kRows, kColumns);
        fillRect(picture, 100, 100, 899, 104); // a bar across
        fillRect(picture, 300, 50, 304, 449);  // a bar down
        writeTiff(path("picture.tif"), picture, kDpi, kDpi);
        ASSERT_EQ(doc.Layer(0).LoadImageFile(u16("picture.tif"), -1), 1);
        doc.Layer(0).blank = 0;
        doc.layerCount = 1;
        doc.Layer(0).visible = 1;
        ASSERT_EQ(bench->View().UpdateScrollSizes(), 1);
        bench->Manager().UseCommandHandlers(SurveyCommandHandlers());
    }
    void TearDown() override
    {
        bench.reset();
        clearDialogs();
        ImgLayerTest::TearDown();
        ResetOptionValues();
    }
    static void clearDialogs()
    {
        ScriptedDialogHost& host = scriptedDialogHost();
        for (DialogKind kind : kKinds) {
            host.Clear(kind);
            host.Never(kind);
        }
        host.shown.clear();
    }

    CFsDoc& Doc() { return bench->Document(); }
    CKImgLayer& Layer() { return Doc().Layer(0); }
    COpCmdManager& Manager() { return bench->Manager(); }
    HeadlessDocumentFrame& Frame() { return bench->Frame(); }
    ScriptedDialogHost& Dialogs() { return scriptedDialogHost(); }
    void Run(std::vector<BenchRow> rows) { bench->Run(rows); }
    static BenchRow Click(double x, double y, uint32_t keys = 0)
    {
        return {.input = BenchInput::Drag, .at = Mm(x, y), .to = Mm(x, y), .keys = keys};
    }
    static std::vector<BenchRow> RightClick()
    {
        return {{.input = BenchInput::RightDown, .at = Mm(100, 50)},
                {.input = BenchInput::RightUp, .at = Mm(100, 50)}};
    }
    // One showing answered: fields typed, buttons pressed, then OK or Cancel.
    void Answer(DialogKind kind, std::vector<std::pair<std::string, FieldValue>> fields,
                int end = kIdOk, std::vector<std::string> presses = {})
    {
        Dialogs().Queue(kind, {std::move(fields), end, std::move(presses)});
    }
    // The kinds shown, in order.
    std::vector<DialogKind> ShownKinds() const
    {
        std::vector<DialogKind> kinds;
        for (const auto& dialog : scriptedDialogHost().shown)
            kinds.push_back(dialog->Kind());
        return kinds;
    }
    std::vector<std::u16string> MessageTexts()
    {
        std::vector<std::u16string> texts;
        for (const auto& m : bench->Ui().messages())
            texts.push_back(m.text);
        return texts;
    }

    BitModel picture{kRows, kColumns};
    std::unique_ptr<OperationBench> bench;
};
