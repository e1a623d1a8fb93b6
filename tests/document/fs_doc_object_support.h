// Fixture of the document-object tests: a fresh interpreter and work
// folder, default option values, a headless frame of the test's own that
// records every call, a fresh application state, and the document the
// test makes active as the entities' active document. Each document's
// operations are headless ones that record every call.
#pragma once

#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "environment/active_document.h"
#include "environment/option_values.h"
#include "platform/ui.h"
#include "raster/edit/img_display.h"
#include "tests/dialogs/model/dialog_answers.h"
#include "tests/raster/edit/img_layer_support.h"

class DocObjectTest : public ImgLayerTest {
protected:
    HeadlessDocumentFrame frame;
    ValueAnswers dialogs; // answers the dialogs the document shows

    void SetUp() override
    {
        ResetOptionValues();
        ImgLayerTest::SetUp();
        previous_ = installDocumentFrame(&frame);
        previousDialogs_ = installDialogHost(&dialogs);
        docApp() = DocumentApp{};
        headlessUi().reset();
        FreeRasterSegmentList();
        rasterDisplayState() = RasterDisplayState{};
        SetActiveDocumentLookup([]() -> DocumentServices* { return docApp().active; });
    }
    void TearDown() override
    {
        SetActiveDocumentLookup(nullptr);
        docApp() = DocumentApp{};
        (void)installDocumentFrame(previous_); // gives back ours
        (void)installDialogHost(previousDialogs_);
        headlessUi().reset();
        FreeRasterSegmentList();
        rasterDisplayState() = RasterDisplayState{};
        ImgLayerTest::TearDown();
        ResetOptionValues();
    }

    static HeadlessDocumentOperations& operations(CFsDoc& doc)
    {
        return HeadlessDocumentOperations::Of(doc);
    }

    // A document as New leaves it, with layers of width × height pixels at
    // 200 dpi.
    static void build(CFsDoc& doc, double width, double height)
    {
        ASSERT_TRUE(doc.AllocLayerTable());
        ASSERT_EQ(doc.Layer(0).CreateBlankImage(width, height, 200, 200), 1);
        ASSERT_TRUE(doc.CreateMissingLayers());
    }

    // The layer's image size in pixels as the interpreter reports it.
    static std::pair<double, double> imageSize(CFsDoc& doc, int32_t layer)
    {
        doc.MakeEngineLayerCurrent(layer);
        double w = 0, h = 0;
        (void)GetCurrentLayerImageSize(&w, &h); // zeros without an image
        return {w, h};
    }

private:
    DocumentFrame* previous_ = nullptr;
    DialogHost* previousDialogs_ = nullptr;
};
