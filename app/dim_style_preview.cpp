#include "app/dim_style_preview.h"

#include <cstring>
#include <memory>

#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dim_records.h"
#include "entities/draw/draw_context.h"
#include "entities/draw/face_names.h"
#include "entities/group/group.h"
#include "environment/active_document.h"
#include "environment/option_values.h"
#include "platform/qt_raster_dc.h"

namespace {

constexpr double kPixelsPerMm = 3.0;
constexpr double kSheetMm = CDlgOpDefDim::kPreviewSize / kPixelsPerMm;

// The drawing the dimensions of a preview live in. Their text is laid out
// against the active document; while a preview is drawn this one stands in
// for it, so the picture never depends on what the user has open.
class PreviewDocument : public DocumentServices {
public:
    PreviewDocument() { root.SetDocument(this); }
    double Resolution() const override { return 400.0; }
    void GetMeasureScale(int32_t& numerator, int32_t& denominator) const override
    {
        numerator = denominator = 1;
    }
    void SetMeasureScale(int32_t, int32_t) override {}
    void SetSurveyOffset(int32_t, int32_t) override {}
    void SetMeasureOrigin(double, double, double, int32_t) override {}
    CKRsVtGrp* RootGroup() const override { return const_cast<CKRsVtGrp*>(&root); }
    double SheetHeightMm() const override { return kSheetMm; }

    CKRsVtGrp root;
};

PreviewDocument* g_preview = nullptr;

// The preview document answers as the active one while it lives; the
// lookup and the unit word it found are put back afterwards.
class PreviewScope {
public:
    PreviewScope(PreviewDocument& document, uint32_t unitWord)
        : lookup_(InstalledActiveDocumentLookup()), unitWord_(Options().DimSettingsFlags)
    {
        g_preview = &document;
        SetActiveDocumentLookup([]() -> DocumentServices* { return g_preview; });
        Options().DimSettingsFlags = unitWord;
    }
    ~PreviewScope()
    {
        Options().DimSettingsFlags = unitWord_;
        SetActiveDocumentLookup(lookup_);
        g_preview = nullptr;
    }
    PreviewScope(const PreviewScope&) = delete;
    PreviewScope& operator=(const PreviewScope&) = delete;

private:
    ActiveDocumentLookup lookup_;
    uint32_t unitWord_;
};

void SetSettingsFont(CMxFont& f)
{
    const DimTextSettings& t = Options().DimText;
    f.m_vTextDir = {1.0, 0.0};
    f.m_dHeight = t.height;
    f.m_dWidth = t.width;
    f.m_dYInc = t.yInc;
    f.m_dXInc = t.xInc;
    f.m_dSlant = t.slant;
    f.m_nAnchor = 4;
    f.m_bFontFlags = static_cast<uint8_t>((t.bold == 2 ? 1 : 0) | (t.italic == 2 ? 2 : 0));
    f.m_dClipFactor = 1.0;
    const int32_t index = FindOrAddFontName(t.fontFace, 0, 0);
    f.m_nFontIndex =
        index >= 0 && index < static_cast<int32_t>(FontNameList.names.size()) ? index : 0;
}

// A linear dimension of `code` from p0 to p1 measured along x, its line
// through `place`, styled as new dimensions are.
std::unique_ptr<CKRVDiml> LinearDimension(CKRsVtGrp& root, int code, tagDVT2D p0, tagDVT2D p1,
                                          tagDVT2D place)
{
    auto d = std::make_unique<CKRVDiml>();
    DimStyleRecord record{};
    InitDimAttrFromSettings(record, code);
    record.nStyle = static_cast<uint8_t>(code);
    // Whole values keep the texts of a chain apart in the small frame.
    record.nDecimals = record.nOrdDecimals = 0;
    SetSettingsFont(*d);
    d->SetStyle(record);
    d->m_nDimStyle = static_cast<uint8_t>(code);
    d->m_nLineWidth = Options().MparamDrawSettings.widthClass;
    if (code == 4) {
        // A later link of a progressive chain: no terminator at the origin.
        d->m_nTerm1 = 0;
        d->m_nChainState = 1;
    } else if (code == 3) {
        d->m_nChainState = 2;
    }
    tagDVT2D s[12] = {};
    s[0] = p0;
    s[1] = p1;
    s[2] = p0;
    s[3] = {p0.x + 1.0, p0.y};
    s[5] = place;
    s[11] = place;
    (void)d->SetDefiningPoints(&root, s, 1);
    // A progressive link counts from the chain's origin, the foot of p0.
    if (code == 3 || code == 4)
        d->m_ptOrigin = d->m_ptFoot1;
    d->GetExtent(nullptr, &root);
    d->RefreshValueText(&root, record, nullptr);
    d->GetExtent(nullptr, &root);
    return d;
}

// Normal styles: one dimension across the frame. Progressive ones: a chain
// of three measured from the same origin.
std::vector<std::unique_ptr<CKRVDiml>> PreviewDimensions(CKRsVtGrp& root, int32_t index)
{
    std::vector<std::unique_ptr<CKRVDiml>> out;
    if (index < 4) {
        out.push_back(LinearDimension(root, 0, {10, 36}, {40, 36}, {25, 22}));
        return out;
    }
    const tagDVT2D origin{4, 38};
    out.push_back(LinearDimension(root, 3, origin, {16, 38}, {10, 24}));
    out.push_back(LinearDimension(root, 4, origin, {28, 38}, {22, 24}));
    out.push_back(LinearDimension(root, 4, origin, {40, 38}, {34, 24}));
    return out;
}

uint32_t UnitWordFor(int32_t index)
{
    uint32_t w = Options().DimSettingsFlags;
    if (index < 4)
        return (w & ~0x30u) | (static_cast<uint32_t>(index) << 4);
    return index == 5 ? (w | 0x40u) : (w & ~0x40u);
}

DialogPicture DrawPreview(int32_t index)
{
    if (index < 0 || index > 5)
        return {};
    const int32_t size = CDlgOpDefDim::kPreviewSize;
    PreviewDocument document;
    PreviewScope scope(document, UnitWordFor(index));
    QtRasterDC dc(size, size, rgb(255, 255, 255));
    DrawView view;
    view.clientRect = {0, 0, size, size};
    view.visibleSheet = {0, 0, kSheetMm, kSheetMm};
    CKDrawContext ctx;
    ctx.view = &view;
    ctx.dc = &dc;
    ctx.page = {0, 0, size, size};
    ctx.scaleX = ctx.scaleY = kPixelsPerMm;
    ctx.vectorMode = 1;
    ResetPenState(ctx, 0);
    for (const auto& d : PreviewDimensions(document.root, index))
        (void)d->Draw(ctx);

    const QImage& image = dc.image();
    DialogPicture picture(size, size, 0xFFFFFF);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            picture.At(x, y) = image.pixel(x, y) & 0xFFFFFFu;
    return picture;
}

} // namespace

CDlgOpDefDim::Painter DimStylePreviewPainter()
{
    return DrawPreview;
}
