// The object panel ("オブジェクトパネル"): a modal sheet of pages that shows
// the properties of the selected entities and writes the changed ones back
// to all of them in one undo step.
//
//   PropSheetSite     what the sheet needs of the document: the coordinate
//                     and length conversions of the display, the limits of
//                     a coordinate, the layers, the page and the undo record
//   CDlgPropPageBase  a page: its values, the exchange of its fields
//                     (named "<page>.<field>", each apply box
//                     "<page>.<field>.apply"), loading and applying
//   CDlgPropMain      the sheet: the entities (the first-selected first),
//                     their root-group indices and the pages the entity
//                     kinds call for; OK applies every page
//   DDX_PropDouble    the numeric exchange of every page
//
// A field applies when its box is on; typing into a field or choosing in a
// box turns its box on. Only applying fields are written and only they are
// checked against their limits: a refused one keeps the sheet open with the
// range message. OK with no applying field changes nothing and opens no
// undo record, so the redo steps stay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/jx_dialog.h"
#include "geometry/dvt2d.h"
#include "platform/dc.h"

class CKRsVt;
class CDlgPropMain;
class PropDimServices;

class PropSheetSite {
public:
    virtual ~PropSheetSite() = default;
    // A sheet point (mm, y down) as the user sees it, and back.
    virtual tagDVT2D SheetToDisplay(tagDVT2D sheet) const = 0;
    virtual tagDVT2D DisplayToSheet(tagDVT2D shown) const = 0;
    // A length (mm) in the display unit at the drawing scale, and back.
    virtual double LengthToDisplay(double mm) const = 0;
    virtual double DisplayToLength(double shown) const = 0;
    // The limits of a displayed coordinate.
    virtual void CoordinateRange(double& lower, double& upper) const = 0;
    virtual int32_t LayerCount() const = 0;
    virtual std::u16string LayerName(int32_t layer) const = 0;
    virtual int32_t LayerColor(int32_t layer) const = 0;
    // The page in whole millimetres that construction lines span.
    virtual void PageSize(int32_t& width, int32_t& height) const = 0;
    // Opens the property-change record of the entities at `indices`;
    // false: the change is abandoned.
    virtual bool BeginChange(const std::vector<uint32_t>& indices) = 0;
    // Closes it; after a change the views redraw `extent`, the selection
    // goes and the document is modified.
    virtual void EndChange(bool changed, const DBox& extent) = 0;
    // The dimension selection's editing services when it is the
    // document's main operation; null otherwise.
    virtual PropDimServices* DimServices() const { return nullptr; }
    // A context that measures texts as the view shows them, and its device
    // units per millimetre; null without a view.
    virtual std::unique_ptr<DeviceContext> MeasuringContext(double& unitsPerMm) const
    {
        unitsPerMm = 0;
        return nullptr;
    }
};

// The range of a displayed length field.
inline constexpr double kPropLengthMin = 1e-6;
inline constexpr double kPropLengthMax = 1e15;

// A check or choice field whose model value follows the field only once
// the user has changed what the field last showed.
struct PropShown {
    int32_t value = 0;
    int32_t shown = 0;
    void Exchange(DataExchange& dx, std::string_view field, bool choice);
};

class CDlgPropPageBase {
public:
    CDlgPropPageBase(std::string prefix, std::u16string caption)
        : prefix_(std::move(prefix)), caption_(std::move(caption))
    {}
    virtual ~CDlgPropPageBase() = default;
    virtual std::unique_ptr<CDlgPropPageBase> ClonePage() const = 0;

    const std::string& Prefix() const { return prefix_; }
    // The tab text.
    const std::u16string& Caption() const { return caption_; }
    CDlgPropMain& Sheet() const { return *sheet_; }
    void SetSheet(CDlgPropMain& sheet) { sheet_ = &sheet; }

    // Loads the values from the sheet's first entity and clears the boxes.
    virtual void OnInitDialog() = 0;
    virtual void DoDataExchange(DataExchange& dx) = 0;
    virtual bool FieldEnabled(std::string_view /*field*/) const { return true; }
    // Whether any field of the page applies.
    virtual bool Applies() const = 0;
    // Writes the applying fields to every listed entity of the page's
    // kind; non-zero when it changed (or was asked to change) entities.
    virtual int OnApply() = 0;
    // A push button of the page, by its field name; the sheet's answer.
    virtual int OnButton(std::string_view /*button*/) { return CjxDialog::kKeepOpen; }
    virtual bool ButtonTakesFields(std::string_view /*button*/) const { return false; }

    // "<prefix>.<name>".
    std::string Field(std::string_view name) const;

protected:
    // A numeric field and its apply box: typing turns the box on; the value
    // is checked against [min, max] only while the box is on.
    void NumberField(DataExchange& dx, std::string_view name, double& value, PropShown& apply,
                     double min, double max, double def);
    // The geometry pages' kinds of numeric field: a point as "<name>X" and
    // "<name>Y" within the site's coordinate range, a displayed length
    // (kPropLengthMin to kPropLengthMax) and an angle in degrees (-360 to
    // 360).
    void PointFields(DataExchange& dx, std::string_view name, double& x, double& y,
                     PropShown& applyX, PropShown& applyY);
    void LengthField(DataExchange& dx, std::string_view name, double& value, PropShown& apply);
    void AngleField(DataExchange& dx, std::string_view name, double& value, PropShown& apply);
    // A sheet point as the page shows it.
    void ShowPoint(tagDVT2D p, double& x, double& y) const;
    // Writes the coordinates of `shown` (a sheet point) whose box is on.
    static void ApplyPoint(tagDVT2D& p, tagDVT2D shown, const PropShown& applyX,
                           const PropShown& applyY);

private:
    std::string prefix_;
    std::u16string caption_;
    CDlgPropMain* sheet_ = nullptr;
};

class CDlgPropMain : public CjxDialog {
public:
    static constexpr std::u16string_view kCaption = u"オブジェクトパネル";

    explicit CDlgPropMain(PropSheetSite& site) : CjxDialog(DialogKind::PropSheet), site_(&site) {}
    CDlgPropMain(const CDlgPropMain& other);
    CDlgPropMain& operator=(const CDlgPropMain&) = delete;

    // The selected entities (not owned), the first-selected first, and
    // their indices in the root group.
    std::vector<CKRsVt*> entities;
    std::vector<uint32_t> indices;

    // Builds the pages for the listed entities, shows the sheet through the
    // dialog host and applies on OK. kIdCancel without entities.
    int DoModal();
    // The pages the listed entities call for, each loaded (DoModal does
    // this first).
    void BuildPages();
    const std::vector<std::unique_ptr<CDlgPropPageBase>>& Pages() const { return pages_; }
    // The page of that prefix, or null.
    CDlgPropPageBase* Page(std::string_view prefix) const;

    PropSheetSite& Site() const { return *site_; }
    tagDVT2D SheetToDisplay(tagDVT2D sheet) const { return site_->SheetToDisplay(sheet); }
    tagDVT2D DisplayToSheet(tagDVT2D shown) const { return site_->DisplayToSheet(shown); }

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgPropMain>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    // Applies every page under one undo record.
    bool OnOK() override;
    // A page's button ("<page>.<button>") goes to its page.
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override;

private:
    PropSheetSite* site_;
    std::vector<std::unique_ptr<CDlgPropPageBase>> pages_;
};

// The numeric exchange of the pages: the value shown in its short form, the
// text evaluated as an expression (a text that does not evaluate takes
// `def`) and the field's limits set. With `validate`, a save outside the
// limits shows the range message, keeps the value and fails the exchange.
// 1 when the field holds a valid value (or there is no such field).
int DDX_PropDouble(DataExchange& dx, std::string_view field, double& value, double min, double max,
                   double def, int validate);
