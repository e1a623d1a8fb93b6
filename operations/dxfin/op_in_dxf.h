// The DXF append: a DXF file chosen in the file dialog's CAD mode, read,
// converted into a ghost that follows the cursor, and placed by every
// click as one copy under one undo record.
//
//   DxfReaderSource  the reader library's current database as the
//                    conversion pass asks it
//   VCKOpInDXF       the operation: step 0 no file yet, step 1 placing
//
// Begin feeds the point (0, 0) to the click handler, so the file dialog
// opens at once. The right button opens the re-settings dialog; cancelling
// either dialog ends the operation (selection is posted).
//
// DWG and the sibling CAD product's drawings and symbols cannot be read
// here: such a file is refused with a message, nothing else is written.
//
// A file whose header gives no extent (inverted, as writers that do not
// keep it leave it) is framed by the box of its converted entities.
//
// A file read whose conversion gives nothing (every entity of a kind left
// out, dropped by its layer or unconvertible) is told so once, with the
// kinds left out.
//
// A placement with an empty ghost touches neither the drawing nor the undo
// history: no record is opened, so the redo steps stay. A grouped copy is
// grouped on its own: the selection the user had is cleared first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "geometry/dvt2d.h"
#include "operations/dxfin/dxf_convert_pass.h"
#include "operations/operate.h"

class DxfReaderSource : public DxfEntitySource {
public:
    [[nodiscard]] bool LayerNames(std::vector<std::u16string>& names) const override;
    std::optional<tagDXFLAYER> Layer(const std::u16string& name) const override;
    std::optional<tagDXFLTYPE> LineType(const std::u16string& name) const override;
    std::optional<tagDXFSTYLE> Style(const std::u16string& name) const override;
    int32_t EntityCount() const override;
    int32_t EntityType(int32_t index) const override;
    std::u16string EntityName(int32_t index) const override;
    std::optional<tagDXFLINE> ReadLine(int32_t index) const override;
    std::optional<tagDXFPOLYLINE> ReadPolyline(int32_t index) const override;
    std::optional<tagDXFARC> ReadArc(int32_t index) const override;
    std::optional<tagDXFCIRCLE> ReadCircle(int32_t index) const override;
    std::optional<tagDXFTEXT> ReadText(int32_t index) const override;
    std::optional<tagDXFMTEXT> ReadMtext(int32_t index) const override;
    std::optional<tagDXFSOLID> ReadSolid(int32_t index) const override;
    std::optional<tagDXFELLIPSE> ReadEllipse(int32_t index) const override;
    std::optional<tagDXFSPLINE> ReadSpline(int32_t index) const override;
};

class VCKOpInDXF : public VCKOperate {
public:
    // Undo record type of a placed copy.
    static constexpr int32_t kUndoType = 30;

    VCKOpInDXF() = default;
    ~VCKOpInDXF() override;

    std::u16string GetTitle() const override { return u"DXF追加"; }
    std::u16string GetKeyInPrompt() const override;
    std::u16string GetStatusPrompt() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int DrawFeedback(CKDrawContext& ctx) override;
    int OnPoint(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int StepBack(uint32_t flags, DcPoint point) override;
    int OnDrag(uint32_t flags, DcPoint point, tagDVT2D raw, tagDVT2D snapped) override;
    int OnKeyIn() override;

    // The file dialog (CAD mode), then the read; 0 when cancelled, refused
    // or unreadable (a message says why for the last two).
    int ChooseAndReadFile();
    // The frame corners and base offset from the file's header; 0 when the
    // header cannot be read.
    int ReadHeader();
    // Rebuilds the ghost from the current database; its entity count.
    int32_t ConvertEntities();

    // The settings the dialogs edit; they last for the operation's life.
    double rotation = 0;
    double scale = 1;
    int textWidthAdjust = 0;
    int group = 0;
    int layerAssignment = 1;
    int32_t chosenLayer = 1; // 1-based
    int skipHidden = 1;

    const std::vector<std::unique_ptr<CKRsVt>>& Ghost() const { return ghost_; }
    tagDVT2D CursorPoint() const { return cursor_; }
    const tagDVT2D (&FrameCorners() const)[4] { return corners_; }

    // The filter of the file dialog last confirmed in this run (1-based).
    static int32_t& LastFilterIndex();

private:
    // One copy of the ghost under one undo record; nothing without a ghost.
    void PlaceCopy();
    DxfConversion conversionSettings() const;

    tagDVT2D cursor_{};
    tagDVT2D corners_[4]{};
    tagDVT2D baseOffset_{};
    bool extentGiven_ = true;  // the header's extent frames the file
    bool tellLeftOut_ = false; // a file was just read: say what it loses
    int32_t fileUnits_ = 0;    // its $INSUNITS
    std::vector<std::unique_ptr<CKRsVt>> ghost_;
    std::filesystem::path folder_;
};
