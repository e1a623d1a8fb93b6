/*
 * Loads the points of a single selected curve into an editable list and writes back the rows the
 * user touched. The list is the link between the steps: OnInitDialog fills it, the exchange copies
 * cell texts and checks rows, and ForCheckedRows hands the checked ones to the OnApply of each
 * page. The polyline page also writes the open or closed state, which the spline page leaves
 * alone.
 */
#include "dialogs/model/prop_page_poly.h"

#include "dialogs/model/jx_ddx.h"
#include "entities/nurbs.h"
#include "entities/polyline.h"

std::string CDlgPropVertices::CellField(size_t row, bool y) const
{
    return Field("point" + std::to_string(row + 1) + (y ? ".y" : ".x"));
}

// Null unless exactly one entity is listed and its type is the page's, so callers must test the
// result.
CKRsVt* CDlgPropVertices::Single() const
{
    const std::vector<CKRsVt*>& listed = Sheet().entities;
    if (listed.size() != 1 || listed.front()->GetType() != type_)
        return nullptr;
    return listed.front();
}

void CDlgPropVertices::OnInitDialog()
{
    count = 0;
    shown.clear();
    list = CListCtrlVts{};
    if (const CKRsVt* entity = Single()) {
        // The call sets count; when there is no point array it goes back to 0, which also keeps
        // OnApply away from the points.
        const tagDVT2D* points = entity->GetVertices(count);
        if (!points)
            count = 0;
        for (int32_t i = 0; i < count; ++i)
            shown.push_back(Sheet().SheetToDisplay(points[i]));
        int32_t isClosed = 0;
        if (const auto* polyline = dynamic_cast<const CKRVPolyLine*>(entity))
            isClosed = polyline->open ? 0 : 1;
        else if (const auto* curve = dynamic_cast<const CKRVNurbs*>(entity))
            isClosed = (curve->flags & kNurbsClosed) ? 1 : 0;
        closed = PropShown{isClosed, isClosed};
    }
    list.FillVertices(shown, kListWidth);
    applyClosed = PropShown{};
}

void CDlgPropVertices::DoDataExchange(DataExchange& dx)
{
    if (!dx.Saving()) {
        std::u16string text = VtsNumberText(count);
        dx.Text(Field("count"), text);
    }
    // The box goes first, so choosing another state in the same save turns it on even if the user
    // has just cleared it.
    applyClosed.Exchange(dx, Field("closed.apply"), false);
    const int32_t before = closed.value;
    closed.Exchange(dx, Field("closed"), true);
    if (dx.Saving() && closed.value != before)
        applyClosed.value = 1;
    // The rows as fields: what is typed into a cell checks its row.
    for (size_t row = 0; row < list.rows.size(); ++row) {
        for (const bool y : {false, true}) {
            const std::string field = CellField(row, y);
            std::u16string& cell = list.rows[row].cells[y ? 2 : 1];
            if (!dx.Saving()) {
                (void)dx.Edit(field);
                DDX_EditText(dx, field, cell);
                continue;
            }
            // Cells the user left alone are not read back and do not check their row.
            if (const CjxEdit* edit = dx.Edit(field); edit && edit->Modified()) {
                DDX_EditText(dx, field, cell);
                list.rows[row].checked = true;
            }
        }
    }
}

bool CDlgPropVertices::FieldEnabled(std::string_view field) const
{
    // The prefix match covers both the state and its box, "closed" and "closed.apply".
    if (!switchable_ && field.starts_with(Field("closed")))
        return false;
    return true;
}

bool CDlgPropVertices::Applies() const
{
    if (applyClosed.value)
        return true;
    for (const VtsRow& row : list.rows)
        if (row.checked)
            return true;
    return false;
}

// The body stands in this file, so only code here can instantiate it with its own lambda.
template <class Write>
bool CDlgPropVertices::ForCheckedRows(Write write) const
{
    std::vector<tagDVT2D> points(list.rows.size());
    std::vector<int32_t> checks(list.rows.size());
    const int32_t read = list.ReadVertices(points, checks);
    bool any = false;
    for (int32_t i = 0; i < read; ++i) {
        if (!checks[size_t(i)])
            continue;
        any = true;
        // A checked row passes on both coordinates, even if only one cell was typed into.
        write(i, Sheet().DisplayToSheet(points[size_t(i)]));
    }
    return any;
}

int CDlgPropPoly::OnApply()
{
    bool changed = false;
    if (count > 0)
        if (auto* polyline = dynamic_cast<CKRVPolyLine*>(Single()))
            changed = ForCheckedRows([polyline](int32_t i, tagDVT2D p) {
                if (i < polyline->VertexCount())
                    polyline->vertices[size_t(i)] = p;
            });
    if (!applyClosed.value)
        return changed ? 1 : 0;
    // The entity stores the opposite of the field: 0 in the field sets open to 1.
    for (CKRsVt* entity : Sheet().entities)
        if (auto* polyline = dynamic_cast<CKRVPolyLine*>(entity))
            polyline->open = closed.value == 0 ? 1 : 0;
    return 1;
}

int CDlgPropNurb::OnApply()
{
    bool changed = false;
    if (count > 0)
        if (auto* curve = dynamic_cast<CKRVNurbs*>(Single()))
            // An unmoved point rebuilds nothing, yet counts as a change.
            changed = ForCheckedRows(
                [curve](int32_t i, tagDVT2D p) { (void)curve->SetControlPoint(i, p); });
    return changed ? 1 : 0;
}
