/*
 * Chooses the pages that suit the selected entities, carries field values between them and the
 * dialog, and writes the result as one change. BuildPages must run before anything is exchanged,
 * since the other methods work through the page list it makes. Fields and buttons reach their page
 * by the part of the name before the dot. The page base supplies the shared field helpers, in
 * which typing a number turns on its box, and OnOK lets the pages write between BeginChange and
 * EndChange.
 */
#include "dialogs/model/prop_sheet.h"

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/jx_ddx.h"
#include "dialogs/model/prop_page_arc.h"
#include "dialogs/model/prop_page_attr.h"
#include "dialogs/model/prop_page_circ.h"
#include "dialogs/model/prop_page_cline.h"
#include "dialogs/model/prop_page_dim.h"
#include "dialogs/model/prop_page_earc.h"
#include "dialogs/model/prop_page_fill.h"
#include "dialogs/model/prop_page_line.h"
#include "dialogs/model/prop_page_oval.h"
#include "dialogs/model/prop_page_pensk.h"
#include "dialogs/model/prop_page_poly.h"
#include "dialogs/model/prop_page_text.h"
#include "entities/rsvt.h"

// Keeps what was last shown apart from the current value. A save compares the control with the
// shown state, so a box that code turned on after the last load stays on while the user leaves it
// alone: shown 0, value 1 and an unticked control leave the value at 1.
void PropShown::Exchange(DataExchange& dx, std::string_view field, bool choice)
{
    if (!dx.Saving()) {
        shown = value;
        if (choice) {
            dx.Choice(field, value);
        } else {
            bool on = value != 0;
            dx.Check(field, on);
        }
        return;
    }
    // Starting from the shown state makes an exchange that writes nothing count as no change.
    int32_t now = shown;
    if (choice) {
        dx.Choice(field, now);
    } else {
        bool on = shown != 0;
        dx.Check(field, on);
        now = on ? 1 : 0;
    }
    if (now != shown)
        value = shown = now;
}

std::string CDlgPropPageBase::Field(std::string_view name) const
{
    std::string field = prefix_;
    field += '.';
    field += name;
    return field;
}

// The box is read before the edit, so typing a number turns it on even if the user cleared it in
// the same save. Its final value also decides whether the number is checked against its limits.
void CDlgPropPageBase::NumberField(DataExchange& dx, std::string_view name, double& value,
                                   PropShown& apply, double min, double max, double def)
{
    const std::string field = Field(name);
    apply.Exchange(dx, field + ".apply", false);
    if (dx.Saving())
        if (const CjxEdit* edit = dx.Edit(field); edit && edit->Modified())
            apply.value = 1;
    (void)DDX_PropDouble(dx, field, value, min, max, def, apply.value);
}

void CDlgPropPageBase::PointFields(DataExchange& dx, std::string_view name, double& x, double& y,
                                   PropShown& applyX, PropShown& applyY)
{
    double lower = 0, upper = 0;
    Sheet().Site().CoordinateRange(lower, upper);
    const std::string n(name);
    NumberField(dx, n + "X", x, applyX, lower, upper, 0);
    NumberField(dx, n + "Y", y, applyY, lower, upper, 0);
}

void CDlgPropPageBase::LengthField(DataExchange& dx, std::string_view name, double& value,
                                   PropShown& apply)
{
    // The default of -1 lies below the smallest length, so it cannot pass for a valid one;
    // AngleField uses -361 in the same way.
    NumberField(dx, name, value, apply, kPropLengthMin, kPropLengthMax, -1);
}

void CDlgPropPageBase::AngleField(DataExchange& dx, std::string_view name, double& value,
                                  PropShown& apply)
{
    NumberField(dx, name, value, apply, -360, 360, -361);
}

void CDlgPropPageBase::ShowPoint(tagDVT2D p, double& x, double& y) const
{
    const tagDVT2D shown = Sheet().SheetToDisplay(p);
    x = shown.x;
    y = shown.y;
}

// Writes each coordinate on its own, so setting one X for many entities leaves their different Y
// values in place.
void CDlgPropPageBase::ApplyPoint(tagDVT2D& p, tagDVT2D shown, const PropShown& applyX,
                                  const PropShown& applyY)
{
    if (applyX.value)
        p.x = shown.x;
    if (applyY.value)
        p.y = shown.y;
}

int DDX_PropDouble(DataExchange& dx, std::string_view field, double& value, double min, double max,
                   double def, int validate)
{
    // A field without an edit control counts as valid and leaves the value untouched.
    if (!dx.Edit(field))
        return 1;
    // A load never complains: a value the user does not change is not
    // written, whatever its range.
    const bool check = validate != 0 && dx.Saving();
    const int valid = DDX_RangeDouble(dx, field, value, min, max, def, check ? 1 : 0);
    if (!valid && check)
        dx.Fail(); // the field has said why
    return valid;
}

// Pages are cloned through their virtual ClonePage and then tied to this sheet; otherwise they
// would go on working with the sheet they were copied from. The entity pointers are copied as they
// are, so both sheets refer to the same entities.
CDlgPropMain::CDlgPropMain(const CDlgPropMain& other)
    : CjxDialog(other), entities(other.entities), indices(other.indices), site_(other.site_)
{
    for (const auto& page : other.pages_) {
        pages_.push_back(page->ClonePage());
        pages_.back()->SetSheet(*this);
    }
}

namespace {

bool IsDimensionType(int32_t type)
{
    // Relies on the dimension types having consecutive numbers from linear to angular.
    return type >= kTypeDimLinear && type <= kTypeDimAngular;
}

} // namespace

void CDlgPropMain::BuildPages()
{
    pages_.clear();
    if (entities.empty())
        return;
    const CKRsVt& first = *entities.front();
    const int32_t type = first.GetType();
    bool mixed = false;
    for (size_t i = 1; i < entities.size(); ++i) {
        const int32_t other = entities[i]->GetType();
        // Different kinds of dimension may stand together, since they share one page; any other
        // difference in type leaves just the attribute page.
        if (other != type && !(IsDimensionType(other) && IsDimensionType(type)))
            mixed = true;
    }
    // An arc whose status marks it as part of a group gets no arc page. Only the first entity's
    // status is looked at.
    const bool groupedArc =
        type == kTypeArc && (first.GetStatus() & (kStatusGroupMember | kStatusGroupHead)) != 0;
    if (!mixed && !groupedArc) {
        switch (type) {
        case kTypeLine: pages_.push_back(std::make_unique<CDlgPropLine>()); break;
        case kTypeCircle: pages_.push_back(std::make_unique<CDlgPropCirc>()); break;
        case kTypeOval: pages_.push_back(std::make_unique<CDlgPropOval>()); break;
        case kTypeCline: pages_.push_back(std::make_unique<CDlgPropCLine>()); break;
        case kTypeText: pages_.push_back(std::make_unique<CDlgPropText>()); break;
        case kTypeDimLinear:
        case kTypeDimRadius:
        case kTypeDimDiameter:
        case kTypeDimAngular: pages_.push_back(std::make_unique<CDlgPropAnnDim>()); break;
        case kTypePenSketch: pages_.push_back(std::make_unique<CDlgPropPenSk>()); break;
        case kTypeArc: pages_.push_back(std::make_unique<CDlgPropArc>()); break;
        case kTypeEarc: pages_.push_back(std::make_unique<CDlgPropEArc>()); break;
        case kTypePolyLine:
            // A point list describes one curve, so several polylines or splines get the attribute
            // page alone.
            if (entities.size() == 1)
                pages_.push_back(std::make_unique<CDlgPropPoly>());
            break;
        case kTypeNurbs:
            if (entities.size() == 1)
                pages_.push_back(std::make_unique<CDlgPropNurb>());
            break;
        case kTypeFill: pages_.push_back(std::make_unique<CDlgPropFill>()); break;
        default: break;
        }
    }
    // A selection made up of kTypeCline entities alone goes without the attribute page; every
    // other selection gets it, as the last page.
    if (mixed || groupedArc || type != kTypeCline)
        pages_.push_back(std::make_unique<CDlgPropAttr>());
    // The sheet is set first because the pages read the selected entities through it in
    // OnInitDialog.
    for (const auto& page : pages_) {
        page->SetSheet(*this);
        page->OnInitDialog();
    }
}

CDlgPropPageBase* CDlgPropMain::Page(std::string_view prefix) const
{
    for (const auto& page : pages_)
        if (page->Prefix() == prefix)
            return page.get();
    return nullptr;
}

int CDlgPropMain::DoModal()
{
    if (entities.empty())
        return kIdCancel;
    BuildPages();
    return dialogHost().Show(*this);
}

void CDlgPropMain::DoDataExchange(DataExchange& dx)
{
    for (const auto& page : pages_)
        page->DoDataExchange(dx);
}

bool CDlgPropMain::FieldEnabled(std::string_view field) const
{
    // "line.startX" looks up the page "line"; a name without a dot is looked up whole. A field
    // that belongs to no page counts as enabled.
    const CDlgPropPageBase* page = Page(field.substr(0, field.find('.')));
    return !page || page->FieldEnabled(field);
}

int CDlgPropMain::OnButton(std::string_view button)
{
    CDlgPropPageBase* page = Page(button.substr(0, button.find('.')));
    return page ? page->OnButton(button) : kKeepOpen;
}

bool CDlgPropMain::ButtonTakesFields(std::string_view button) const
{
    const CDlgPropPageBase* page = Page(button.substr(0, button.find('.')));
    return page && page->ButtonTakesFields(button);
}

bool CDlgPropMain::OnOK()
{
    bool applies = false;
    for (const auto& page : pages_)
        applies = applies || page->Applies();
    // Nothing to write: no record, so the redo steps stay.
    if (!applies || !site_->BeginChange(indices))
        return true;
    // Collects the boxes from before and after the writing, so the extent covers both places: a
    // line moved from X 0 to 10 to X 20 to 30 gives 0 to 30. Entities without a box add nothing.
    DBox extent = DBox::Empty();
    const auto widen = [&extent](const CKRsVt& entity) {
        DBox box;
        if (entity.GetBoundingBox(box))
            extent.Add(box);
    };
    for (const CKRsVt* entity : entities)
        widen(*entity);
    bool changed = false;
    // OnApply stands first in the expression, so a page that has already reported a change does
    // not keep the later ones from being applied.
    for (const auto& page : pages_)
        changed = page->OnApply() != 0 || changed;
    if (changed)
        for (const CKRsVt* entity : entities)
            widen(*entity);
    // Called even when no page changed anything, so that each successful BeginChange is closed.
    site_->EndChange(changed, extent);
    return true;
}
