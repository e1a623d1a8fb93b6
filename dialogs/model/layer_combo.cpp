/*
 * Fills the three pickers and paints the items of the layer and line-type boxes. Each fill empties
 * the box and stores an index as item data; painting looks that index up, in the box's own copy of
 * the layers or in the current options' line-type table. The content goes down first and the
 * frames last. Item height and the frame switch are static, so a change through one box reaches
 * every box of its class.
 */
#include "dialogs/model/layer_combo.h"

#include <algorithm>

#include "dialogs/model/colour_controls.h"
#include "environment/option_values.h"

namespace {

void Ring(DeviceContext& dc, const DcRect& r, Color colour)
{
    const Brush brush = Brush::solid(colour);
    // Right and bottom are exclusive: for a rectangle from 0 to 20 the last strip covers 19 to 20.
    dc.fillRect({r.left, r.top, r.right, r.top + 1}, brush);
    dc.fillRect({r.left, r.bottom - 1, r.right, r.bottom}, brush);
    dc.fillRect({r.left, r.top, r.left + 1, r.bottom}, brush);
    dc.fillRect({r.right - 1, r.top, r.right, r.bottom}, brush);
}

void SelectionFrame(DeviceContext& dc, const ComboDrawItem& item)
{
    // An unselected item gets its ring too, in the window colour, which wipes a blue one from an
    // earlier draw.
    Ring(dc, item.rect, item.selected ? kFrameBlue : SysColour::kWindow);
}

void FocusFrame(DeviceContext& dc, const ComboDrawItem& item)
{
    const Color colour = item.focused ? kFrameBlue : SysColour::kWindow;
    Ring(dc, item.rect, colour);
    Ring(dc, item.rect.inflated(1, 1), colour);
}

int32_t ItemHeightOf(int32_t kindHeight, int32_t fieldHeight)
{
    return kindHeight > 0 ? kindHeight : fieldHeight;
}

} // namespace

void DrawItemFrames(DeviceContext& dc, const ComboDrawItem& item, bool noFrames)
{
    // A negative index means no item: the focus frame alone is drawn, whatever noFrames says,
    // since that flag counts just for Entire.
    if (item.item < 0) {
        FocusFrame(dc, item);
        return;
    }
    switch (item.action) {
    case ComboDrawItem::Action::Entire:
        if (!noFrames) {
            // Both frames paint the item rectangle's own ring, so the focus frame, drawn second,
            // settles its colour.
            SelectionFrame(dc, item);
            FocusFrame(dc, item);
        }
        break;
    case ComboDrawItem::Action::Select: SelectionFrame(dc, item); break;
    case ComboDrawItem::Action::Focus: FocusFrame(dc, item); break;
    }
}

// ---------------------------------------------------------------- layers

int32_t CLayerComboBox::itemHeight = -1;
bool CLayerComboBox::noFrames = false;

CLayerComboBox::CLayerComboBox(std::string name, int32_t monitorScalePercent)
    : ComboBoxModel(std::move(name), ComboStyle{false, false, OwnerDraw::Fixed, true})
{
    // Building a layer box resets the shared values for the existing ones as well. A scale of 150
    // gives 30; 149 gives -1, which MeasureItemHeight turns into the field height.
    itemHeight = monitorScalePercent > 149 ? 30 : -1;
    noFrames = false;
}

void CLayerComboBox::FillLayers(const std::vector<LayerEntry>* layers)
{
    ResetContent();
    layers_.clear();
    if (!layers) {
        EnableWindow(false);
        return;
    }
    for (size_t i = 0; i < layers->size(); ++i) {
        // Copied so that painting needs no document; the item data i is the position in this copy.
        layers_.push_back((*layers)[i]);
        AddString((*layers)[i].name, uint32_t(i));
    }
    EnableWindow(true);
    SetCurSel(0);
}

int32_t CLayerComboBox::MeasureItemHeight() const
{
    return ItemHeightOf(itemHeight, selectionFieldHeight);
}

void CLayerComboBox::DrawItem(DeviceContext& dc, const ComboDrawItem& di) const
{
    if (di.item >= 0 && di.action == ComboDrawItem::Action::Entire) {
        const DcRect in = di.rect.inflated(-2, -2);
        const uint32_t layer = GetItemData(di.item);
        // An index past the copy paints an empty name and colour index 0 instead of reading
        // outside the vector.
        const LayerEntry entry = layer < layers_.size() ? layers_[layer] : LayerEntry{};
        const int32_t side = in.height();
        // An item 100 by 20 at the origin has its content at 2 to 98 by 2 to 18: the square spans
        // 2 to 18, the text starts at x 23, and a text 12 high starts at y 4.
        const DcRect square{in.left, in.top, in.left + side, in.top + side};
        dc.fillRect(square, Brush::black());
        dc.fillRect(square.inflated(-1, -1), Brush::solid(PaletteColour(int32_t(entry.colour))));
        const Color oldText = dc.setTextColor(rgb(0, 0, 0));
        const BkMode oldMode = dc.setBkMode(BkMode::Transparent);
        const int32_t textHeight = dc.textExtent(entry.name).cy;
        dc.textOut(square.right + 5, in.top + (in.height() - textHeight) / 2, entry.name);
        dc.setBkMode(oldMode);
        dc.setTextColor(oldText);
    }
    DrawItemFrames(dc, di, noFrames);
}

// ---------------------------------------------------------------- line types

int32_t CLTypeComboBox::itemHeight = -1;
bool CLTypeComboBox::noFrames = false;

CLTypeComboBox::CLTypeComboBox(std::string name)
    : ComboBoxModel(std::move(name), ComboStyle{false, false, OwnerDraw::Fixed, true})
{}

void CLTypeComboBox::FillLineTypes(int32_t count, int32_t current)
{
    itemHeight = -1;
    noFrames = false;
    ResetContent();
    for (int32_t t = 0; t < count; ++t)
        AddString(u"", uint32_t(t));
    SetCurSel(current);
    EnableWindow(true);
}

int32_t CLTypeComboBox::MeasureItemHeight() const
{
    return ItemHeightOf(itemHeight, selectionFieldHeight);
}

void CLTypeComboBox::DrawItem(DeviceContext& dc, const ComboDrawItem& di) const
{
    if (di.item >= 0 && di.action == ComboDrawItem::Action::Entire) {
        const DcRect in = di.rect.inflated(-2, -2);
        const LineTypeTable& table = Options().CurrentLineTypes;
        const uint32_t type = GetItemData(di.item);
        // A type past the table falls back to style 0, and the clamp below keeps a stored value
        // within 0 to 4 before it becomes a PenStyle.
        const int32_t style = type < uint32_t(std::size(table.penStyle)) ? table.penStyle[type] : 0;
        const Pen oldPen = dc.selectPen(Pen{PenStyle(std::clamp(style, 0, 4)), 0, rgb(0, 0, 0)});
        const BkMode oldMode = dc.setBkMode(BkMode::Transparent);
        const Rop2 oldRop = dc.setRop2(Rop2::CopyPen);
        const int32_t y = in.top + in.height() / 2;
        dc.moveTo(in.left + 8, y);
        dc.lineTo(in.right - 8, y);
        dc.setRop2(oldRop);
        dc.setBkMode(oldMode);
        dc.selectPen(oldPen);
    }
    DrawItemFrames(dc, di, noFrames);
}

// ---------------------------------------------------------------- widths

CLWidthComboBox::CLWidthComboBox(std::string name)
    : ComboBoxModel(std::move(name), ComboStyle{false, false, OwnerDraw::None, true})
{}

void CLWidthComboBox::FillWidths(int32_t current)
{
    ResetContent();
    for (int32_t w = 1; w <= kWidthCount; ++w) {
        // Two digits in all cases: 7 gives W07 with data 6, 16 gives W16 with data 15.
        std::u16string text = u"W";
        text += char16_t(u'0' + w / 10);
        text += char16_t(u'0' + w % 10);
        AddString(text, uint32_t(w - 1));
    }
    SetCurSel(current);
    EnableWindow(true);
}
