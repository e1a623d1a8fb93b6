// Dimension entities: the part every dimension carries — attributes, the
// font record of its text, the text itself, the cached layout — and the
// operations the four kinds share or override.
//
//   CMxDimAttr   style codes, terminators, decimals, text format word
//   CMxFont      the font record of the dimension text
//   CMxStrAttr   font record and text, the part text dialogs edit
//   CKRVDim      the base of CKRVDiml, CKRVDimd, CKRVDimr, CKRVDima
//                (dim_kinds.h); never created on its own
//
// Value text (dim_value.cpp): GetMeasuredValue, GetScaleFactor,
// GetDisplayValue, FormatValue, FormatValueText, RefreshValueText.
// Text composition (dim_text.cpp): LayoutText, BuildDisplayText, SetText,
// ApplyText, FormatMeasuredText, BuildAltUnitText, ConvertToAltUnit, the
// mirror helpers and SyncSelWithText.
// Tolerances and fits (dim_tolerance.cpp): GetFitSizeValue, FindSizeRange,
// ToleranceText, FitDesignationText, ComposeValueWithAffixes, ComposeText,
// over the class tables of fit_tables.h.
// Text measurement and fonts: dim_text_measure.h, and IsTextStackedByLines.
// Records (dim_file.cpp): Write, Read, the plain records that stand in for
// the kind in files of earlier stamps, MakeTextEntity, RegisterTextFont,
// LogFontFromDimFont. Exploding into plain entities: dim_explode.h.
//
// The "document" argument of these operations is the root group of the
// document the dimension lives in; operations that need one answer 0
// without it.
//
// Ownership: a dimension owns its text and its sub-element list. The list
// is a cache of the layout: copies (Assign, Clone) never take or share it
// and rebuild their own from their points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "entities/dim_write_hooks.h"
#include "entities/dimensions/dim_records.h"
#include "entities/dimensions/fit_tables.h"
#include "entities/rsvt.h"
#include "entities/trace/sub_element_list.h"
#include "platform/font.h"

class CKRVText;

// m_bDimFlags bits.
constexpr uint8_t kDimZeroOmit = 0x01;
constexpr uint8_t kDimExtLine1 = 0x02;
constexpr uint8_t kDimExtLine2 = 0x04;
constexpr uint8_t kDimTermDir = 0x08;
constexpr uint8_t kDimArcType = 0x10;
constexpr uint8_t kDimAuxLength = 0x20;
constexpr uint8_t kDimTextFrozen = 0x40;
constexpr uint8_t kDimMarkSymbol = 0x80;

struct CMxDimAttr {
    uint8_t m_bDimFlags = 0;
    uint8_t m_nDimStyle = 0; // style code 0 … 26
    uint8_t m_nDecimals = 0;
    uint8_t m_nChainKey = 0;
    uint8_t m_nTextPos = 0; // 0, 1 automatic; 2 and up free or leader
    uint8_t m_nTerm1 = 0;
    uint8_t m_nTerm2 = 0;
    uint8_t m_nLeaderTerm = 0;
    uint8_t m_nChainState = 0; // 0 none, 1 member, 2 first, 3 first of a series
    uint8_t m_nDigitGroup = 0; // 0 none, 1 commas, other blanks
    uint32_t m_dwTextFlags = 0;
    int32_t m_nUnit = 0;      // 0 mm, 1 cm, 2 m, 3 inch, 4 pixels
    int32_t m_nLineWidth = 0; // width class

    // The 30-byte attribute block of the record (dim_file.cpp); its first
    // 8 bytes carry nothing. Read answers 0 when the block is cut short.
    [[nodiscard]] int Write(ByteStream& file) const;
    [[nodiscard]] int Read(ByteStream& file);
};

struct CMxFont {
    tagDVT2D m_vTextDir{1.0, 0.0};
    double m_dHeight = 0.0;
    double m_dWidth = 0.0;
    double m_dYInc = 0.0;
    double m_dXInc = 0.0;
    double m_dSlant = 0.0;
    double m_dExtra1 = 0.0;   // y offset of the text point from its anchor
    double m_dExtra2 = 0.0;   // x offset
    uint8_t m_bReserved = 0;  // carried with the record, read by nothing
    uint8_t m_nAnchor = 0;    // 1 … 9
    uint8_t m_bFontFlags = 0; // 0x01 bold, 0x02 italic, 0x04 blanking, 0x08 … 0x20
    uint8_t m_bUnderline = 0;
    double m_dClipFactor = 1.0;
    int32_t m_nFontIndex = 0;
    tagDVT2D m_vTextRot{1.0, 0.0};

    // The 112-byte font block; its first 8 bytes carry nothing. Read
    // answers 0 when the block is cut short, and otherwise brings the clip
    // factor into 1 … 5 and the anchor into 1 … 9.
    [[nodiscard]] int Write(ByteStream& file) const;
    [[nodiscard]] int Read(ByteStream& file);
};

struct CMxStrAttr : CMxFont {
    std::u16string m_strText;

    // The font block, then the text as the stamp stores texts.
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp) const;
    [[nodiscard]] int Read(ByteStream& file, uint32_t stamp);
};

// The font record a dimension text is measured and exported with: the
// measuring template (MeasureFontTemplate) set from the font record for a
// cell of `cell` millimetres per logical unit, and a copy of it.
LogFont LogFontFromDimFont(double cell, const CMxFont& font, std::u16string_view face);

class CKRVDim : public CKRsVt, public CMxDimAttr, public CMxStrAttr, public DimensionWriteHooks {
public:
    DBox m_rcExtent;
    tagDVT2D m_ptTextBox[4] = {};
    std::unique_ptr<CMxSubEntList> m_pSubEnts;
    int32_t m_bHasTextBox2 = 0;
    tagDVT2D m_ptTextBox2[4] = {};
    double m_dPlaceCache = 0.0;
    char m_szScale[255] = "1/1";
    int32_t m_nOldFontIndex = -1;
    int32_t m_nOldTextIndex = 0;
    int32_t m_nOldNextIndex = -1;
    int32_t m_nSelStart = -1; // first character of the value in m_strText
    int32_t m_nSelEnd = -1;   // characters of m_strText after the value

    CKRVDim(const CKRVDim&) = delete;
    CKRVDim& operator=(const CKRVDim&) = delete;
    ~CKRVDim() override = default;

    int GetBoundingBox(DBox& box) const override;
    int IsDimension() const override { return 1; }
    int32_t GetDimWidthClass() const override { return m_nLineWidth; }

    // Picking (dim_pick.cpp): by the text boxes and the sub-elements; a
    // dimension without sub-elements only by the text of styles 24 to 26.
    int DistanceTo(tagDVT2D p, double tolerance, int32_t& part, double& dist2) const override;
    int CrossesSegment(tagDVT2D p, tagDVT2D q) const override;

    // Records (dim_file.cpp). Write gives the dimension's own record: the
    // status word, the kind record, the attribute and font blocks, the text
    // and the 255-byte scale text. Read takes it back with its repairs and
    // answers 0 for a record cut short or an impossible style code.
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp) const override;
    [[nodiscard]] int Read(ByteStream& file, uint32_t stamp) override;
    // Whether the stamp knows this kind (else plain records stand in).
    bool WritesOwnRecord(uint32_t stamp) const;
    // The plain records for a stamp that does not know the kind: one per
    // line, arc, circle, terminator stroke or dot and polygon edge of the
    // pieces (built here when missing), and one text, whose font it
    // registers. 0 when the stamp knows the kind.
    int CountExtraRecords(uint32_t stamp, CKRsVtGrp& group) override;
    [[nodiscard]] int Write(ByteStream& file, uint32_t stamp, CKRsVtGrp& group) override;
    uint8_t Subkind() const override { return m_nDimStyle; }
    int32_t& TextFontIndex() override { return m_nOldFontIndex; }
    void SetOwnDrawOrderPosition(int32_t position) override { m_nOldTextIndex = position; }
    void SetNextExtraRecordPosition(int32_t position) override { m_nOldNextIndex = position; }
    // The plain records of one piece; 1 also for a piece that gives none.
    [[nodiscard]] int WriteOldSubElement(ByteStream& file, uint32_t stamp,
                                         const CMxSubEnt& element);
    [[nodiscard]] int WriteOldLine(ByteStream& file, uint32_t stamp, tagDVT2D a, tagDVT2D b);
    [[nodiscard]] int WriteOldText(ByteStream& file, uint32_t stamp, CKRsVtGrp& group);
    // How many plain records a piece gives.
    static int CountOldRecords(const CMxSubEnt& element);
    // Fills a text entity with the display text on the laid-out text box:
    // the text's first corner and first edge, the direction mirrored into
    // the entity's convention; font index 0.
    void MakeTextEntity(CKRsVtGrp* group, CKRVText& text);
    // The same with the text directions freshly derived from the kind's
    // points; the entity runs along m_vTextRot. The dimension is left as
    // it was.
    void MakeLeaderTextEntity(CKRsVtGrp* group, CKRVText& text);
    // Index of the text's font in GlobalFontTable, added when new.
    int32_t RegisterTextFont() const;

    // Grip 0 of every dimension kind (dim_grips.cpp): the box centre, or a
    // point 6 mm beyond the text box's second corner when the centre would
    // hide inside the text.
    tagDVT2D GripPoint() const;
    int GetGrips(CKVt2DMNAr& grips) const override;
    int MoveGrip(CKRsVtGrp* group, tagDVT2D p, int n) override;
    CMxStrAttr* GetTextAttr(int flag) { return flag ? nullptr : this; }

    // Copies everything but the sub-element list, which the copy drops
    // (its own is rebuilt from its points).
    void Assign(const CKRVDim& source);

    // The kind's defining points, P0 first, with their count; flags, when
    // asked, points at a byte per point (255: derived, not free).
    virtual const tagDVT2D* GetTextStyle(int32_t& count, const uint8_t** flags,
                                         int32_t* flag) const = 0;

    virtual std::unique_ptr<CMxSubEntList> BuildSubElements(CKRsVtGrp* doc);
    virtual void SetStyle(const DimStyleRecord& record);
    virtual void GetStyle(DimStyleRecord& record) const;
    virtual void ApplyStyleMasked(CKRsVtGrp* doc, const DimStyleRecord& record,
                                  const DimStyleMask& mask);
    virtual int MatchStyle(const DimStyleRecord& record, const DimStyleMask& mask) const;
    int MatchTextFormat(const DimStyleRecord& record, const DimStyleMask& mask) const;
    virtual int SetDefiningPoints(CKRsVtGrp* doc, const tagDVT2D* points, int flags);
    virtual void UpdateTextPlacement(CKRsVtGrp* doc);
    virtual tagDVT2D* GetTextPoint();
    virtual int GetAuxLength(double& length, int& on) const;
    virtual uint8_t SetAuxLength(double length, int on);
    virtual int MoveDimLineTo(CKRsVtGrp* doc, tagDVT2D point);
    virtual void AttachToEntity(CKRsVtGrp* group, int32_t index);
    virtual double GetSpan() const { return 0.0; }
    virtual int OffsetDimLine(CKRsVtGrp* doc, double distance, int flag);
    virtual int GetTextDirection(tagDVT2D& direction) const;
    virtual int HasTextFormat() const { return 0; }

    // The value range of m_strText.
    int32_t GetSelStart() const { return m_nSelStart; }
    int32_t GetSelEnd() const { return m_nSelEnd; }
    void SetSel(int32_t start, int32_t end)
    {
        m_nSelStart = start;
        m_nSelEnd = end;
    }
    void ClearSel() { SetSel(-1, -1); }
    // 1 when a range is set whose value lies inside the text; a range
    // reaching outside it is cleared.
    int ValidateSel();
    // Finds the value in m_strText and stores its range; a frozen text in
    // which it is not found keeps its range. Always 1.
    virtual int SyncSelWithText(CKRsVtGrp* doc, int mode);

    // Value text.
    double GetMeasuredValue(int axis) const;
    double GetScaleFactor() const;
    double GetDisplayValue(CKRsVtGrp* doc, int unitSwitch, int axis) const;
    // The value text for the record into `text`, its number cut at 254
    // characters; a frozen record reads `text` as the template and cuts
    // the whole result at 254. Returns the length.
    int FormatValue(double value, std::u16string& text, const DimStyleRecord& record,
                    double scaleMultiplier) const;
    std::u16string FormatValueText() const;
    void RefreshValueText(CKRsVtGrp* doc, const DimStyleRecord& record, const std::u16string* text);
    // 1 / GetScaleFactor, or 1 for the angular codes.
    double ScaleMultiplier() const;
    // Position of the chamfer suffix in a style-21 text, -1 none; 0 with
    // length 0 for other styles.
    int FindChamferSuffix(const std::u16string& text, int& length) const;

    // Text composition.
    int LayoutText(CKRsVtGrp* doc, const std::u16string& text, int& start, int& end,
                   int& placeholder, int axis) const;
    int BuildDisplayText(CKRsVtGrp* doc, std::u16string* out);
    void SetText(const std::u16string& text, CKRsVtGrp* doc);
    void ApplyText(CKRsVtGrp* doc, const char* scaleText);
    std::u16string FormatMeasuredText(const std::u16string& text, double oldValue);
    int BuildAltUnitText(CKRsVtGrp* doc, std::u16string* out);
    int ConvertToAltUnit(std::u16string& number) const;
    void MirrorFontVector(double a, double b);
    void MirrorTextPosition(double a, double b);

    // Tolerances and fits (dim_tolerance.cpp). The class table is the one
    // bit 5 of m_dwTextFlags selects.
    FitTable GetFitTable() const { return (m_dwTextFlags & 0x20) ? FitTable::B : FitTable::A; }
    double GetFitSizeValue() const;
    // The size range of GetFitSizeValue in the dimension's table, -1 none.
    int FindSizeRange() const;
    std::u16string ToleranceText() const;
    std::u16string FitDesignationText() const;
    std::u16string ComposeValueWithAffixes(const std::u16string& text, int remove) const;
    std::u16string ComposeText(CKRsVtGrp* doc, const std::u16string& text, int remove) const;

    // Whether the text is drawn line by line rather than as one block
    // (dim_text_measure.cpp).
    int IsTextStackedByLines() const;

    // Text placement (dim_text_place.cpp). `points` are the kind's
    // defining points, P0 first. SetTextDirections answers 0 when a and b
    // coincide; PlaceTextPoint 0 for the codes without a text point.
    int SetTextDirections(tagDVT2D a, tagDVT2D b);
    int RefreshTextDirection(const tagDVT2D* points);
    int PlaceTextPoint(const tagDVT2D* points, tagDVT2D& textPoint, uint8_t& mode, double termSize);
    // The radius and diameter kinds (dim_radial_layout.cpp): text point,
    // offset and anchor code from their record's points.
    int PlaceRadialText(CKRsVtGrp* doc, tagDVT2D* points, double termSize);
    // Anchor code 1, 4 or 7 by style code; resets the offset (x, y).
    int RadialAnchorCode(double& x, double& y, const tagDVT2D* points) const;
    // The text box at the anchor (plus the text offset) into m_ptTextBox.
    void BuildTextLayout(CKRsVtGrp* doc, tagDVT2D anchor);
    int GetSecondTextAnchor(CKRsVtGrp* doc, tagDVT2D& point, int& code);
    int MeasureSecondText(CKRsVtGrp* doc);

    // Drawing (dim_draw.cpp): the sub-elements, then the text.
    int Draw(CKDrawContext& ctx) override;
    // 0 when the sub-elements are missing and no document is active.
    int DrawSubElements(CKDrawContext& ctx);
    // 0 when no document is active.
    virtual int DrawText(CKDrawContext& ctx);
    // The text as its frame outlines with the rubber-band pen in
    // not-xor mode, for placing and editing; then rebuilds the dimension
    // and grows its extent over the text frames.
    void DrawXor(CKDrawContext& ctx, const Pen& rubberBandPen);

    bool IsAngularKind() const { return m_nDimStyle == 8 || m_nDimStyle == 9; }
    bool IsTextFrozen() const { return (m_bDimFlags & kDimTextFrozen) != 0; }
    bool TestAttrFlagBit1() const { return (m_bDimFlags & kDimExtLine1) != 0; }

protected:
    CKRVDim();

private:
    // The value formatted without mark symbol and in half-width digits,
    // as it stands inside a user text.
    std::u16string FormatBareValue();
};

// The first member of the chain that ends at the linear dimension at
// index i, searching down to `lowest`.
int32_t FindChainStart(const CKRsVtGrp& group, int32_t i, int32_t lowest, int series);
