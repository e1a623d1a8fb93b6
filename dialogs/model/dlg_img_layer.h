// The image layer settings dialog ("レイヤ設定") of the layer-image
// command: every layer of the drawing at once, the active one chosen, each
// shown or hidden, coloured and named, in a name list or in pages of eight
// thumbnails.
//
//   tagLAYERITEM    one layer of the working copy
//   ImgLayerEntry   what the command hands in per layer
//   ImgLayerSite    what the dialog asks of the drawing while it is open:
//                   the running operation, the raster interpreter's
//                   current layer and the thumbnails
//   CDlgImgLayer    the model
//
// Changes go to the working copy; the drawing takes them only after OK,
// through the command (ChangedLayers). The interpreter's current layer
// follows the active layer at once, and Cancel puts back the layer that
// was current when the dialog opened.
//
// Colour codes 18 … 29 show as 277 + (code − 18) / 2 and a shown 277 …
// 282 goes back as 18 + 2 × (code − 277); a layer whose shown colour was
// left alone keeps its own code, so 19 stays 19.
//
// Fields: "view" (0 the name list, 1 the image list), "number" (the
// active layer, 1-based, as text), in the image list "show.0" … "show.7"
// (the page's checks), "name" and "colour" (the active layer's), "scroll"
// (the page's first row); in the name list per row n "row.n.active",
// "row.n.visible", "row.n.name" and "row.n.colour". A save acts on each
// field whose content differs from what was last shown in it, as the user
// changed it. Buttons "showAll" ("全表示"), "hideAll" ("全非表示"),
// "invert" ("反転表示"), "thumb.0" … "thumb.7", and the scroll bar's
// "lineUp", "lineDown", "pageUp", "pageDown", "top", "bottom".
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/jx_dialog.h"
#include "platform/dc.h"

struct tagLAYERITEM {
    int32_t visible = 1;
    int32_t colour = 0; // as shown
    std::u16string name;
};

struct ImgLayerEntry {
    int32_t visible = 1;
    int32_t colour = 0; // the layer table's code
    std::u16string name;
    bool blank = false; // no black pixel in the layer's image
};

class ImgLayerSite {
public:
    virtual ~ImgLayerSite() = default;
    // The command of the drawing's current operation, the transient one
    // when there is one; 0 without.
    virtual uint32_t CurrentOperation() const = 0;
    // The interpreter's current raster layer, and making a layer's raster
    // layer current (only when it is not).
    virtual int32_t CurrentRasterLayer() const = 0;
    virtual void MakeRasterLayerCurrent(int32_t layer) = 0;
    virtual void RestoreRasterLayer(int32_t rasterLayer) = 0;
    // The layer's image and entities scaled into `rect`, guide lines left
    // out.
    virtual void DrawThumbnail(DeviceContext& dc, const DcRect& rect, int32_t layer) = 0;
};

class CDlgImgLayer : public CjxDialog {
public:
    static constexpr int32_t kPageSize = 8;
    static constexpr size_t kMaxName = 40;
    static constexpr uint32_t kGridCorrection = 33765;
    static constexpr uint32_t kMultiPointCorrection = 33763;
    enum class View : int32_t { NameList = 0, ImageList = 1 };
    enum class Source { None, NumberEdit, List };
    enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom, Other };

    // `activeNumber` 1-based; the site is not owned and may be null.
    CDlgImgLayer(std::vector<ImgLayerEntry> layers, int32_t activeNumber, ImgLayerSite* site);

    // The view chosen last, kept while the program runs.
    static View& RememberedView();

    // Mappings between the layer table's codes and the shown ones.
    static int32_t ShownColour(int32_t code);
    static int32_t StoredColour(int32_t shown);

    int32_t LayerCount() const { return static_cast<int32_t>(items_.size()); }
    const std::vector<tagLAYERITEM>& Items() const { return items_; }
    int32_t activeNumber;
    std::array<bool, kPageSize> checks{};
    std::u16string nameText;
    int32_t FirstRow() const { return firstRow_; }
    int32_t LastFirstRow() const { return lastFirstRow_; }
    View CurrentView() const { return view_; }
    bool ScrollEnabled() const { return lastFirstRow_ > 0; }
    // The layer of page slot k; -1 past the last layer.
    int32_t SlotLayer(int32_t k) const;
    // The name list's active row, 1-based.
    int32_t ListActiveRow() const { return listActiveRow_; }
    // A thumbnail through the site; nothing without one.
    void DrawThumbnail(DeviceContext& dc, const DcRect& rect, int32_t layer) const
    {
        if (site_)
            site_->DrawThumbnail(dc, rect, layer);
    }
    // The interpreter's layer when the dialog opened.
    int32_t OpeningRasterLayer() const { return openingRasterLayer_; }

    void ChangeActiveLayer(int32_t index, Source source);
    void ShowImagePage(int32_t firstRow, bool force);
    void Scroll(ScrollCode code, int32_t thumb = 0);
    void SwitchView(View view);
    void ClickThumbnail(int32_t k);
    void ClickCheck(int32_t k, bool on);
    void ShowAll();
    void HideAll();
    void InvertAll();
    // The name list: a row's boxes, and its cells' in-place editors. A
    // name that is empty or longer than 40 characters is refused with a
    // message and the row keeps its name; false then.
    void ListVisibleClicked(int32_t row, bool on);
    void ListActiveClicked(int32_t row);
    bool ListSetName(int32_t row, std::u16string_view text);
    void ListSetColour(int32_t row, int32_t shown);
    // The image view's colour box and name edit. Leaving the edit stores
    // its first 40 characters; empty text is refused and the name comes
    // back. Enter refuses more than 40 characters; false then.
    void SetActiveColour(int32_t shown);
    bool NameEditLeft(std::u16string_view text);
    bool NameEditEnter(std::u16string_view text);
    // The number edit left with `text`: a number makes its layer active
    // (one outside the layers the first), other text keeps the number.
    void NumberEditLeft(std::u16string_view text);

    // After OK: per layer the visible flag, the layer table's colour code
    // and the name, the codes of layers whose colour was left alone as
    // they came.
    std::vector<ImgLayerEntry> Result() const;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgImgLayer>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool OnOK() override;
    void OnCancel() override;
    int OnButton(std::string_view button) override;

private:
    void StorePageChecks();
    void ApplyCheck(int32_t layer, bool on);
    void RefreshAfterAll();
    void ExchangeRows(DataExchange& dx);
    // Whether a save finds the user's change in `field`; remembers it.
    bool Changed(DataExchange& dx, const std::string& field, const FieldValue& now,
                 const FieldValue& model);

    std::vector<tagLAYERITEM> items_;
    std::vector<int32_t> openedCodes_;
    std::vector<bool> blank_;
    ImgLayerSite* site_;
    int32_t firstRow_ = 0;
    int32_t lastFirstRow_ = 0;
    int32_t listActiveRow_ = 1;
    int32_t openingRasterLayer_ = -1;
    View view_;
    std::u16string numberText_;
    std::map<std::string, FieldValue, std::less<>> shown_;
};
