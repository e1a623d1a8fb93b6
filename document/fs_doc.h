// The document of one open drawing: a sheet in millimetres with 255 layers,
// each an image layer whose 1-bit raster lives in the raster command
// interpreter, and one root entity group holding the vectors of every
// layer. The document owns the layer table, the root group (which embeds
// the file header), the selection record, the page and scale settings, the
// survey frame, the undo manager, its operations and the locks on its files.
//
//   fs_doc.cpp           construction, layer table, modified flag and title,
//                        sheet size, entity selection, document services
//   fs_doc_new.cpp       new, close and command routing
//   fs_doc_draw.cpp      drawing into a device context
//   fs_doc_render.cpp    rendering layers into a 1-bit bitmap
//   fs_doc_dc.cpp        views; feedback, preview and thumbnail drawing
//   fs_doc_locks.cpp     the locks on the document's files
//   fs_doc_commands.cpp  active layer, selection clearing, small commands
//   fs_doc_select.cpp    selection commands, point mode, selection extents
//   fs_doc_edit.cpp      clipboard, delete, undo and redo commands
//   fs_doc_transform.cpp rotate, mirror, turn, invert and resize commands
//   fs_doc_array.cpp     the array copy
//   fs_doc_attr.cpp      align, line type, pen and radius commands
//   fs_doc_group.cpp     grouping, draw order, explode, lines to spline
//   fs_doc_survey.cpp    survey coordinates to the sheet
//   fs_doc_survey_grid.cpp  the survey grid
//   fs_doc_open.cpp      opening documents, raster files, TIFF and PDF
//   fs_doc_save*.cpp     saving by extension, Save, Save As, the save question
//   doc_file.cpp         the document file in every version
//   doc_pages.cpp        multi-page TIFF reader and page writers
//   undo_*.cpp           the undo manager and its records
//
// The windows above (views, main frame) are reached through
// documentFrame(), the operations through Operations() (the operation
// manager the program installs); application-wide flags through docApp().
// After New or Open every layer has an engine image of the sheet's pixel
// size and a name, the layer count is 255 and the active layer is valid.
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/model/dlg_warping_graph.h"
#include "dialogs/model/hatch_values.h"
#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/vector_document.h"
#include "environment/paper_sizes.h"
#include "platform/dib.h"
#include "raster/edit/img_layer.h"
#include "resources/command_ids.h"

class CFsView;
class CKUndoMgr;
class DeviceContext;
class DocumentFrame;
class DocumentOperations;
struct DcRect;
struct CKDrawContext;

inline constexpr char16_t kModifiedMark[] = u" [更新]";
inline constexpr char16_t kMainContourName[] = u"主曲線レイヤ";
inline constexpr char16_t kIndexContourName[] = u"計曲線レイヤ";
inline constexpr char16_t kCannotOpenDrawing[] = u"図面を開くことができませんでした。";

// Parts of a render: bit 4 raster, bits 1 and 2 entities.
enum RenderParts : int32_t {
    RENDER_FILLS = 1,
    RENDER_ENTITIES = 2,
    RENDER_RASTER = 4,
};

// A 1-bit bottom-up bitmap: header with its two palette entries, rows
// padded to 32 bits.
struct RenderedDib {
    BitmapInfoHeader header{};
    RgbQuad palette[2]{};
    std::vector<uint8_t> bits;

    // The header followed by the palette, as the TIFF writers read it.
    const BitmapInfoHeader* Info() const { return &header; }
};
static_assert(offsetof(RenderedDib, palette) == sizeof(BitmapInfoHeader),
              "the palette follows the header");

// The survey frame: survey coordinates of the sheet.
struct SurveyFrame {
    int32_t originX = 0; // whole metres at the frame origin
    int32_t originY = 0;
    double offsetX = 0; // frame origin on the sheet, mm, added after rotation
    double offsetY = 0;
    double rotation = 0; // radians
    int32_t flip = 0;    // 1: survey y runs opposite to the sheet's
    int32_t gridX = 100; // grid spacing, metres
    int32_t gridY = 100;
    int32_t gridShown = 0;
};

// The raster eraser's settings as the document keeps them.
struct RasterEraserState {
    double width = 16.0; // mm
    double height = 16.0;
    int32_t bitmapWidth = 16; // dots
    int32_t bitmapHeight = 16;
    double step = 8.0;
    int32_t flags = 0;
    // The main-view eraser and its bitmap editor, kept from one run to
    // the next.
    int32_t mainSize = 8;       // dots
    int32_t penWidth = 1;       // dots
    int32_t editorRect[4] = {}; // left, top, right, bottom; empty at first
    double centreX = 0;         // dots
    double centreY = 0;
    double zoom = 16.0;
};

// The survey grid's caches (fs_doc_survey_grid.cpp), frame points in
// frame coordinates (survey_frame.h), drawing points in sheet mm.
struct SurveyGridLine {
    tagDVT2D from{};
    tagDVT2D to{};
};
struct SurveyCrossing {
    int32_t kept = 0; // 1: inside the sheet, labelled
    tagDVT2D frame{};
    tagDVT2D drawing{};
};
struct SurveyLabel {
    int32_t number = 0; // from 1, row by row from the top
    tagDVT2D frame{};
    int32_t surveyX = 0; // whole metres
    int32_t surveyY = 0;
    tagDVT2D drawing{};
    int32_t shown = 1;
};

class CFsDoc : public VectorDocumentServices {
public:
    CFsDoc();
    ~CFsDoc() override;
    CFsDoc(const CFsDoc&) = delete;
    CFsDoc& operator=(const CFsDoc&) = delete;

    // --- Layer table ---------------------------------------------------
    // Allocates the 255 records, clears those from the layer count up and
    // sets the layer count to 1.
    [[nodiscard]] bool AllocLayerTable();
    // Destroys the records and their engine images.
    void FreeLayerTable();
    // Gives every layer from the layer count up an image of the current
    // engine layer's size and every unnamed layer its "LAYER%d" name; the
    // layer count becomes 255. On failure frees the table, says so and
    // returns false.
    [[nodiscard]] bool CreateMissingLayers();
    bool HasLayerTable() const { return layers_ != nullptr; }
    CKImgLayer& Layer(int32_t index) { return (*layers_)[static_cast<size_t>(index)]; }
    const CKImgLayer& Layer(int32_t index) const { return (*layers_)[static_cast<size_t>(index)]; }
    // Makes the layer's engine layer current, only when it is not already.
    void MakeEngineLayerCurrent(int32_t index);

    // --- Framework state -------------------------------------------------
    int32_t IsModified() const { return modified_; }
    // 0 clears; 1 modified; 2 still modified after a raster-only save.
    void SetModifiedFlag(int32_t value);
    void SetTitle(const std::u16string& title);
    const std::u16string& Title() const { return title_; }
    void SetPathName(const std::filesystem::path& path) { pathName_ = path; }
    const std::filesystem::path& PathName() const { return pathName_; }

    // --- New, close, routing (fs_doc_new.cpp) -----------------------------
    [[nodiscard]] bool OnNewDocument();
    void OnCloseDocument();
    // A command (not an update query): the operation manager first, then
    // the document's own handlers. True when someone took it.
    bool OnCmdMsg(uint32_t command);

    // --- Sheet -----------------------------------------------------------
    // Image size of the active layer in whole mm; the sheet less margins
    // when either is below 1.
    void GetSheetSize(int32_t& width, int32_t& height);
    // Derives the sheet size from paper index, user size and orientation.
    void UpdateSheetSize();

    // --- Entities ----------------------------------------------------------
    // Selects the root group's entity; 0 for an index outside the group.
    int SelectEntity(int32_t index);
    // Sets the root group's construction-line count from its entities.
    int RecountConstructionLines();

    // --- Drawing and rendering (fs_doc_draw.cpp, fs_doc_render.cpp) -------
    // Raster layers, survey grid and entities into the view's context.
    void Draw(CKDrawContext& ctx);
    // The colour code a layer of colour `code` is drawn in.
    static int32_t LayerDrawColor(int32_t code, bool active, bool printing, int32_t vectorMode);
    // The active layer's image size as a 1-bit bitmap holding the parts of
    // the mask; palette 0 white, 1 black (swapped when inverted). None when
    // it cannot be made.
    [[nodiscard]] std::optional<RenderedDib> RenderToDib(int32_t parts, int inverted,
                                                         int allLayers);
    // Holds the document file (and the .rvr sibling of .rvd files) against
    // writing by others; nothing for a read-only document.
    void LockFiles(const std::filesystem::path& path = {});
    void UnlockFiles();
    // Tells the interpreter to show only layer `index`'s engine layer;
    // false when that one could not be shown.
    bool ShowOnlyEngineLayer(int32_t index);
    // The raster of the given layers drawn whole, one after the other, into
    // a bitmap of layer `sizeLayer`'s image size; then, when given, the
    // entities of `entities` on layer `sizeLayer`. The document is not
    // changed (the active layer's engine layer is made current again).
    [[nodiscard]] std::optional<RenderedDib>
    RenderLayers(const std::vector<int32_t>& raster, int32_t sizeLayer, const CKRsVtGrp* entities);

    // --- Small commands (fs_doc_commands.cpp) ------------------------------
    void SetActiveLayer(int32_t index, int redraw);
    int ClearSelection(int redraw);
    // Dimension selection when only dimensions are selected, object
    // selection otherwise.
    void SyncDimSelectMode();
    void LeaveDimSelectMode();
    // Enable and check state of the selection commands.
    struct CommandState {
        bool enabled = false;
        bool checked = false;
    };
    CommandState OnUpdateSelectionCommand(uint32_t command);
    void OnToggleColorR();
    CommandState OnUpdateToggleColorR() const;
    void OnFilterSettings();
    // Writes every layer's raster, merged into layer 0, as a TIFF file of
    // the path's name with the extension .tif; 1 when it was written.
    [[nodiscard]] int WriteRasterBesideVector(const std::filesystem::path& path);

    // --- Selection commands (fs_doc_select.cpp) ----------------------------
    // The selection's box in mm, widened to the screen factor; 0 without a
    // selection (the box is then left alone).
    int GetSelectionExtents(DBox& box);
    void OnSelectAll();
    void OnSelectClear();
    void OnSelectEscape();
    void OnSelectAddMode();
    void OnSelectRemoveMode();
    void OnSelectCutMode();
    void OnPointMode(uint32_t command);
    void OnPointModeCycle();
    void OnViewRedraw();
    void OnReselectPrevious();
    void OnCancelRasterSelection();
    void OnSwapLayerScaleFlags();
    // Enable and check state of the selection commands above.
    CommandState OnUpdateSelectCommand(uint32_t command);
    // The centre of the selection extents; 0 without a selection.
    int GetSelectionCenter(tagDVT2D& centre);

    // --- Clipboard, delete, undo and redo (fs_doc_edit.cpp) ---------------
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditDelete();
    void OnEditUndo();
    void OnEditRedo();
    // Update rules: cut, copy and delete share one; paste, undo, redo.
    CommandState OnUpdateEditCommand(uint32_t command);

    // --- Move and copy the selection (fs_doc_move.cpp) ----------------------
    // Moves (move ≠ 0) or copies the selection from `base` to `target` (mm),
    // scales it about the target by fx (raster: fx, fy), turns it about
    // `centre` by `angle` (radians, counter-clockwise as seen), all under
    // one undo record: vector 41 move, 43 copy; raster 40 move, 42 copy.
    // A copy leaves the source as it was. Non-zero on success.
    int TransformSelection(tagDVT2D base, tagDVT2D target, tagDVT2D centre, double angle, double fx,
                           double fy, int move);

    // --- Rotate, mirror, turn, invert, resize (fs_doc_transform.cpp) -------
    void OnEditRotate90L();
    void OnEditRotate90R();
    // Kinds: 0 left-right and 1 up-down about the sheet's centre lines, 2
    // and 3 the same about the selection's centre.
    void OnEditMirror(int kind, uint32_t command);
    // Turns the layers the user chooses by 90, 180 or 270 degrees.
    void OnRasterTurn(int degrees);
    void OnModifyInvert();
    void OnInvertImage();
    void OnModifyResize();
    void OnScaleSelectionBy2();
    // The rotation operations' turn of the selection about `centre` (mm)
    // by `angle` (radians, counter-clockwise on the screen) under one undo
    // record; a record that does not open skips it. The views redraw.
    void RotateSelectionAbout(tagDVT2D centre, double angle);

    // --- Array copy (fs_doc_array.cpp) --------------------------------------
    // Command 33357: counts and spacings from the array dialog.
    void OnEditCopyArray();
    // Copies of the selection in `columns` × `rows` cells, `dx` mm to the
    // right and `dy` mm upwards apart (the selection is the first cell),
    // under one undo record; the copies end up selected in vector mode.
    // Non-zero on success.
    int ArrayCopySelection(int32_t columns, int32_t rows, double dx, double dy);

    // --- Views and other device contexts (fs_doc_dc.cpp) ---------------------
    // Views register themselves while they live; the other contexts borrow
    // the first one's transform.
    void AddView(CFsView* view);
    void RemoveView(CFsView* view);
    const std::vector<CFsView*>& Views() const { return views_; }
    // The selection's drag feedback over the active layer, for the tracker
    // and the move, copy and rotate operations.
    void DrawOnDC(DeviceContext& dc);
    // The whole drawing fitted into `rect` (device units), for a file
    // dialog's preview. Leaves the document in raster mode.
    void DrawPreview(DeviceContext& dc, const DcRect& rect);
    // Layer `layer` and its entities fitted into `rect`, for the layer
    // dialogs' list buttons.
    void DrawThumbnail(DeviceContext& dc, const DcRect& rect, int32_t layer);

    // --- Open (fs_doc_open.cpp) ----------------------------------------------
    // Reads a document file of any stamp, a raster file, a multi-page TIFF
    // or a PDF, by the path's extension; non-zero when a document stands.
    [[nodiscard]] int OnOpenDocument(const std::filesystem::path& path);

    // --- Save (fs_doc_save.cpp, fs_doc_save_as.cpp) ---------------------------
    // Writes the document file, or the drawing as a raster file, by the
    // path's extension; non-zero on success.
    [[nodiscard]] int OnSaveDocument(const std::filesystem::path& path);
    void OnFileSave();
    void OnFileSaveAs();
    CommandState OnUpdateFileSave() const;
    CommandState OnUpdateFileSaveAs() const;
    // The save question before a modified drawing closes: 1 goes on
    // closing, 0 cancels.
    int AskToSave();
    int SaveModified();

    // --- Document file (doc_file.cpp, doc_pages.cpp) ----------------------
    [[nodiscard]] int ReadDocumentFile(const std::filesystem::path& path);
    [[nodiscard]] int WriteDocumentFile(const std::filesystem::path& path);
    // Takes over the layers and settings of a document read afresh; the
    // layers this document held go to `fresh`.
    void TakeOverDocument(CFsDoc& fresh);

    // --- Operations ---------------------------------------------------------
    // Made with the document by the installed operation factory.
    DocumentOperations& Operations() const { return *operations_; }

    // --- Undo ---------------------------------------------------------------
    CKUndoMgr& UndoManager() { return *undo_; }
    // Clears the raster selection of every layer in use (undo_mgr.cpp).
    int DropRasterSelections();

    // --- Document services -------------------------------------------------
    double Resolution() const override { return resolutionX; }
    void GetMeasureScale(int32_t& numerator, int32_t& denominator) const override;
    void SetMeasureScale(int32_t numerator, int32_t denominator) override;
    void SetSurveyOffset(int32_t x, int32_t y) override;
    void SetMeasureOrigin(double x, double y, double angle, int32_t yReversed) override;
    CKRsVtGrp* RootGroup() const override { return &root_; }
    double SheetHeightMm() const override;
    [[nodiscard]] bool BeginUndoRecord(int32_t type, int32_t param, int32_t count) override;
    void EndUndoRecord(int32_t result) override;
    CKSelection& Selection() override { return selection; }
    int32_t LayerCount() const override { return layerCount; }
    int32_t LayerVisible(int32_t layer) const override;
    std::u16string LayerName(int32_t layer) const override;
    int32_t ActiveLayer() const override { return activeLayer; }
    int32_t LayerColor(int32_t layer) const override;
    // Survey coordinates (metres) to a sheet point (mm): each coordinate less
    // the survey origin, times 1000 rounded to six decimals, times the
    // drawing scale, then out of the survey frame (fs_doc_survey.cpp).
    void SurveyToDrawing(tagDVT2D metres, tagDVT2D& out) const;
    // The survey grid for the frame and spacing: its lines, crossings,
    // labels and grid points; shows it and redraws every view
    // (fs_doc_survey_grid.cpp).
    void BuildSurveyGrid();
    // The frame's origin mark and, while the grid is shown, its labels and
    // lines, in pen 2 (fs_doc_survey_grid.cpp).
    void DrawSurveyOverlay(CKDrawContext& ctx);
    void DrawSurveyLabels(CKDrawContext& ctx);

    // --- State (the order of the document record) ---------------------------
    int32_t forceRvk = 0;    // the next Save As proposes .rvk
    int32_t activeLayer = 0; // 0 … 254
    int32_t layerCount = 0;  // 255 at rest
    int32_t mainContourLayer = -1;
    int32_t indexContourLayer = -1;
    CKSelection selection;
    int32_t rasterRemoveMode = 0;
    int32_t vectorMode = 0; // 1: selection acts on entities, 0 on raster
    int32_t drawableOnly = 0;
    int32_t selectAndCut = 0;
    int32_t paperIndex = 1; // 0 … 11 table rows, 12 user size
    int32_t userWidth = 0;  // mm, paper index 12
    int32_t userHeight = 0;
    int32_t orientation = 1; // 1 landscape
    double margins[4] = {};  // mm: 0 and 2 off the width, 1 and 3 off the height
    int32_t sheetWidth = 0;  // mm
    int32_t sheetHeight = 0;
    double resolutionX = 200; // dots per inch
    double resolutionY = 200;
    double pixelsPerMmX = 200 / 25.4;
    double pixelsPerMmY = 200 / 25.4;
    double screenFactor = 1;
    int32_t oldFile = 0;
    int32_t scaleNumerator = 1;
    int32_t scaleDenominator = 1;
    SurveyFrame survey;
    std::vector<SurveyGridLine> surveyGridLines;
    std::vector<SurveyCrossing> surveyCrossings; // the kept ones first
    std::vector<SurveyLabel> surveyLabels;
    // The grid correction's points (one a crossing inside the sheet, built
    // with the survey grid) and whether they are being shown or entered.
    std::vector<GridPoint> gridPoints;
    int32_t gridCorrection = 0;
    // The last point an operation accepted; relative typed input starts here.
    tagDVT2D lastInputPoint{};
    // The hatch patterns' parameters this drawing's fills start from; a new
    // document takes the options', a fill made writes its pattern's back.
    HatchValues hatchValues{};
    int32_t vectorOutputMode = 0;
    int32_t readOnly = 0;
    RasterEraserState eraser;
    Guid rememberedEntity{};
    size_t guideCount = 0; // guide records restored by a backup
    std::vector<tagDVT2DMN> grips;
    std::array<int32_t, IMG_LAYER_COUNT> layerChoice{};

    // --- Vectorize and rasterize (fs_doc_vectorize.cpp) ----------------------
    // The active layer's selection into entities of the root group.
    void OnModifyArea();
    // The active layer's selected text, each string confirmed in a dialog.
    void OnModifyVecText();
    // The whole image of the active layer.
    void OnVectorizeAll();
    // The selection without composing segments; redraws only on success.
    void OnVectorizeSimple();
    void OnDeselectModified();
    // The outline of the selection, as the "Edge" option says.
    void OnEditEdge();
    // The selected entities (not construction lines) into the raster.
    void OnEditV2R();
    CommandState OnUpdateVectorizeCommand(uint32_t command);
    // Opens a raster-to-vector undo record around the active layer's
    // conversion; a failure with "CnvDel" on puts the raster back at once.
    // 1 when the conversion made entities.
    int VectorizeUnderRecord(int composedSegments);
    // Burns the selected entities into the active layer's raster and takes
    // them out of the root group, into the undo record the caller opened.
    [[nodiscard]] int RasterizeSelection();

    // --- Alignment and line attributes (fs_doc_attr.cpp) ---------------------
    // Aligns the selection on its first item (command 33766 … 33771).
    void AlignSelected(uint32_t command);
    // The line-type dialog over the selected entities (command 33742).
    void OnLineTypeChange();
    CommandState OnUpdateLineTypeChange() const;
    // The current line type and width class (options) to the selection;
    // which: 1 the type, 2 the width, anything else both.
    void ApplyPenToSelection(int which);
    // The radius-and-centre dialog for an arc or circle (mm, sheet y
    // down); 1 when the user changed a value. The selection is cleared
    // either way.
    int EditRadiusAndCenter(tagDVT2D& centre, double& radius);

    // --- Grouping, draw order, explode, lines to spline (fs_doc_group.cpp) ---
    void OnGroup();
    void OnUngroup();
    void OnLinesToSpline();
    void OnBringToFront();
    void OnSendToBack();
    void OnExplodeDimensions();
    // Update rules of the six commands above.
    CommandState OnUpdateGroupCommand(uint32_t command);

private:
    // The selection's centre, the grips dropped, the document marked; false
    // with nothing selected.
    bool beginSelectionTransform(tagDVT2D& centre);
    void rotateSelection(double angle, uint32_t command);
    void resizeAllLayers();

    std::unique_ptr<std::array<CKImgLayer, IMG_LAYER_COUNT>> layers_;
    mutable CKRsVtGrp root_;
    std::unique_ptr<CKUndoMgr> undo_;
    // Destroyed first: its operations may hold the layers and entities.
    std::unique_ptr<DocumentOperations> operations_;
    int32_t modified_ = 0;
    std::u16string title_;
    std::filesystem::path pathName_;
    std::vector<CFsView*> views_; // registered by the views, first created first
    int documentLock_ = -1;       // file descriptors held read-only
    int rasterLock_ = -1;
};

// "LAYER%d" with the layer number + 1.
std::u16string DefaultLayerName(int32_t index);
