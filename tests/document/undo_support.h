// Helpers of the undo tests: a document of small layers in a fresh
// interpreter with a headless frame, and a state snapshot to compare the
// document before and after each step.
//
// DocState is what "the document is as it was" means here: every layer's
// pixels (image and open selection together) against the bit model the
// test painted, and every entity as a deep comparison of its record
// (common part without the selected bit, and the bytes its writer gives),
// keyed by id, with the draw-order lists and counts, the survey frame's
// place and rotation (a turn moves it) and the page: paper, orientation,
// resolution, user size and sheet. The comparison goes
// through Capture and Describe only, so saving both documents and
// comparing the files can take its place once the document writer lands.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/doc_frame.h"
#include "document/doc_operations.h"
#include "document/fs_doc.h"
#include "document/undo_cmd.h"
#include "document/undo_mgr.h"
#include "entities/cline.h"
#include "entities/line.h"
#include "platform/bytestream.h"
#include "tests/dialogs/model/dialog_answers.h"
#include "tests/raster/edit/img_layer_support.h"

struct DocState {
    std::map<std::string, std::string> entities; // id → record
    std::array<std::vector<EntityId>, CKRsVtGrp::kDrawOrderLists> drawOrder;
    int32_t count = 0;
    int32_t constructionCount = 0;
    std::vector<BitModel> layers;
    int32_t activeLayer = 0;
    int32_t vectorMode = 0;
    std::array<double, 3> survey{}; // the frame's offset x, y and rotation
    // paper index, orientation, resolution x and y, user width and height,
    // sheet width and height
    std::array<double, 8> page{};

    bool operator==(const DocState&) const = default;
};

inline std::string hexOf(const Guid& id)
{
    std::string s;
    char b[3];
    for (uint8_t v : id.bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        s += b;
    }
    return s;
}

// The entity's record without its selected bit.
inline std::string entityRecord(const CKRsVt& e)
{
    MemoryStream body;
    std::unique_ptr<CKRsVt> copy = e.Clone();
    std::string text;
    if (copy) {
        copy->AndStatus(~kStatusSelected);
        if (!copy->Write(body, stamp::kCurrent))
            text = "<unwritable>";
    }
    char head[96];
    std::snprintf(head, sizeof head, "type %d layer %d pen %d status %x link %s|",
                  static_cast<int>(e.GetType()), static_cast<int>(e.layer), static_cast<int>(e.pen),
                  static_cast<unsigned>(e.status & ~kStatusSelected), hexOf(e.linkId).c_str());
    text = head + text;
    for (uint8_t v : body.data())
        text += static_cast<char>(v);
    return text;
}

// The first difference, empty when there is none.
inline std::string Describe(const DocState& a, const DocState& b)
{
    if (a.count != b.count)
        return "entity count " + std::to_string(a.count) + " vs " + std::to_string(b.count);
    if (a.entities != b.entities) {
        for (const auto& [id, rec] : a.entities) {
            auto it = b.entities.find(id);
            if (it == b.entities.end())
                return "entity " + id + " missing";
            if (it->second != rec)
                return "entity " + id + " differs";
        }
        return "entity ids differ";
    }
    for (size_t i = 0; i < a.drawOrder.size(); ++i)
        if (a.drawOrder[i] != b.drawOrder[i])
            return "draw order list " + std::to_string(i);
    if (a.constructionCount != b.constructionCount)
        return "construction count";
    for (size_t i = 0; i < std::min(a.layers.size(), b.layers.size()); ++i)
        if (!(a.layers[i] == b.layers[i]))
            return "pixels of layer " + std::to_string(i) + " (" +
                   std::to_string(blackCount(a.layers[i])) + " vs " +
                   std::to_string(blackCount(b.layers[i])) + " black)";
    if (a.layers.size() != b.layers.size())
        return "layer count";
    if (a.activeLayer != b.activeLayer)
        return "active layer";
    if (a.vectorMode != b.vectorMode)
        return "vector mode";
    if (a.survey != b.survey) {
        std::ostringstream text;
        text.precision(17);
        text << "survey frame (" << a.survey[0] << ", " << a.survey[1] << ", " << a.survey[2]
             << ") vs (" << b.survey[0] << ", " << b.survey[1] << ", " << b.survey[2] << ")";
        return text.str();
    }
    if (a.page != b.page) {
        std::ostringstream text;
        text << "page";
        for (size_t i = 0; i < a.page.size(); ++i)
            text << (i ? ", " : " (") << a.page[i];
        text << ") vs";
        for (size_t i = 0; i < b.page.size(); ++i)
            text << (i ? ", " : " (") << b.page[i];
        text << ")";
        return text.str();
    }
    return "";
}

// The engine's status of a layer: its image size and resolution.
inline reditLayerStatus statusOf(CKImgLayer& layer)
{
    layer.Preamble();
    reditLayerStatus s{};
    s.layernum = layer.engineLayer;
    (void)RasterEdit(REDIT_LAYER_STATUS, &s);
    return s;
}

class UndoTest : public ImgLayerTest {
public:                                    // the case table reaches in through a reference
    static constexpr uint32_t kWidth = 60; // the sheet of 6 × 4 mm
    static constexpr uint32_t kHeight = 40;
    static constexpr double kDpi = 254; // 10 pixels per mm

    HeadlessDocumentFrame frame;
    DocumentFrame* previousFrame = nullptr;
    ValueAnswers dialogs; // answers the dialogs the document shows
    DialogHost* previousDialogs = nullptr;
    std::unique_ptr<CFsDoc> doc;
    int painted = 0;

    void SetUp() override
    {
        ImgLayerTest::SetUp();
        previousFrame = installDocumentFrame(&frame);
        previousDialogs = installDialogHost(&dialogs);
        doc = std::make_unique<CFsDoc>();
        doc->resolutionX = doc->resolutionY = kDpi;
        doc->pixelsPerMmX = doc->pixelsPerMmY = kDpi / 25.4;
        doc->paperIndex = kPaperUser;
        doc->orientation = 1;
        doc->userWidth = kWidth / 10;
        doc->userHeight = kHeight / 10;
        doc->UpdateSheetSize();
        ASSERT_TRUE(doc->AllocLayerTable());
        ASSERT_EQ(doc->Layer(0).CreateBlankImage(kWidth, kHeight, kDpi, kDpi), 1);
        ASSERT_TRUE(doc->CreateMissingLayers());
        doc->MakeEngineLayerCurrent(0);
    }
    void TearDown() override
    {
        doc.reset();
        installDocumentFrame(previousFrame);
        installDialogHost(previousDialogs);
        ImgLayerTest::TearDown();
    }

    using ImgLayerTest::path;
    using ImgLayerTest::u16;
    CKUndoMgr& undo() { return doc->UndoManager(); }
    HeadlessDocumentOperations& operations() { return HeadlessDocumentOperations::Of(*doc); }
    CKRsVtGrp& root() { return doc->Root(); }

    // ORs the model into the layer's image; the layer stays unselected.
    void paint(int32_t layer, const BitModel& m)
    {
        const std::string name = "paint" + std::to_string(painted++) + ".tif";
        writeTiff(path(name), m, kDpi, kDpi);
        ASSERT_EQ(doc->Layer(layer).PasteFileFloating(u16(name)), 1);
        ASSERT_EQ(doc->Layer(layer).CancelSelection(), 1);
    }
    BitModel pixels(int32_t layer) { return whole(doc->Layer(layer)); }
    // Selects the window of the layer's image (both corners inside).
    void selectWindow(int32_t layer, double x0, double y0, double x1, double y1)
    {
        const gPoint a{x0, y0}, b{x1, y1};
        ASSERT_EQ(doc->Layer(layer).SelectWindow(&a, &b, 0), 1);
    }

    CKRVLine* addLine(double x0, double y0, double x1, double y1, int32_t layer = 0)
    {
        auto line = std::make_unique<CKRVLine>();
        line->start = {x0, y0};
        line->end = {x1, y1};
        line->layer = layer;
        line->pen = doc->Layer(layer).colorIndex;
        CKRVLine* raw = line.get();
        EXPECT_NE(root().AppendEntity(std::move(line), 1), 0);
        return raw;
    }
    CKRVCline* addCline(double x0, double y0, double x1, double y1)
    {
        auto line = std::make_unique<CKRVCline>();
        line->first = {x0, y0};
        line->second = {x1, y1};
        CKRVCline* raw = line.get();
        EXPECT_NE(root().AppendEntity(std::move(line), 1), 0);
        return raw;
    }
    void select(int32_t index) { ASSERT_EQ(doc->SelectEntity(index), 1); }
    int32_t selectedCount() const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < doc->Root().Count(); ++i)
            n += doc->Root().At(i)->IsSelected();
        return n;
    }

    // The document as the undo steps must give it back; pixels of the
    // first `layers` layers.
    DocState Capture(int32_t layers = 2)
    {
        DocState s;
        CKRsVtGrp& r = root();
        s.count = r.Count();
        for (int32_t i = 0; i < r.Count(); ++i)
            s.entities[hexOf(r.At(i)->id)] = entityRecord(*r.At(i));
        for (int i = 0; i < CKRsVtGrp::kDrawOrderLists; ++i)
            s.drawOrder[static_cast<size_t>(i)] = r.drawOrder[i];
        s.constructionCount = r.constructionCount;
        for (int32_t i = 0; i < layers; ++i)
            s.layers.push_back(pixels(i));
        s.activeLayer = doc->activeLayer;
        s.vectorMode = doc->vectorMode;
        s.survey = {doc->survey.offsetX, doc->survey.offsetY, doc->survey.rotation};
        const CFsDoc& d = *doc;
        s.page = {double(d.paperIndex), double(d.orientation), d.resolutionX,
                  d.resolutionY,        double(d.userWidth),   double(d.userHeight),
                  double(d.sheetWidth), double(d.sheetHeight)};
        return s;
    }

    // The document as its file holds it, written at the current stamp with
    // nothing selected (the file keeps the entities' status words).
    std::vector<uint8_t> SavedBytes()
    {
        for (int32_t i = 0; i < root().Count(); ++i)
            root().At(i)->AndStatus(~kStatusSelected);
        doc->selection.Empty();
        const auto file = dir / "state.rvk";
        EXPECT_EQ(doc->WriteDocumentFile(file), 1);
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Files of the work folder's record folders.
    std::vector<std::filesystem::path> undoFiles() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& dirEntry : std::filesystem::directory_iterator(dir))
            if (dirEntry.is_directory())
                for (const auto& f : std::filesystem::directory_iterator(dirEntry.path()))
                    files.push_back(f.path());
        std::sort(files.begin(), files.end());
        return files;
    }
};
