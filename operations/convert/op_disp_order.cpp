/*
 * Moves the selected entities next to a clicked one in the drawing order. Begin sorts the selected
 * ids into three lists by class; a click then finds the nearest shown entity, takes the id list of
 * that entity's class and rearranges the matching draw-order list. The ids outlive the click, so
 * the same entities can be placed again relative to another target.
 */
#include "operations/convert/op_disp_order.h"

#include <algorithm>

#include "document/doc_change.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "entities/group/group.h"
#include "operations/convert/convert_pick.h"
#include "platform/ui.h"
#include "resources/command_ids.h"

namespace {

constexpr int32_t kUndoDispOrder = 57;
constexpr int kRedrawBox = 1;
constexpr char16_t kAlreadyChosen[] = u"対象要素として選択済";

bool isTextOrDimension(int32_t type)
{
    // Relies on the dimension types being numbered without a gap from linear to angular.
    return type == kTypeText || (type >= kTypeDimLinear && type <= kTypeDimAngular);
}

} // namespace

std::u16string VCKOpDispOrder::GetTitle() const
{
    switch (commandId_) {
    case ID_DISP_ORDER_ENT_FRONT: return u"表示順 指定要素の前面";
    case ID_DISP_ORDER_ENT_END: return u"表示順 指定要素の背面";
    default: return u"";
    }
}

std::u16string VCKOpDispOrder::GetKeyInPrompt() const
{
    return u"要素を指定";
}

std::u16string VCKOpDispOrder::GetStatusPrompt() const
{
    return u"要素を選択してください。";
}

int VCKOpDispOrder::Begin(CFsDoc* document, int32_t commandId, int32_t pointCount)
{
    (void)VCKOperate::Begin(document, commandId, pointCount);
    if (!document)
        return 0;
    DBox box = DBox::Empty();
    if (!document->GetSelectionExtents(box))
        return 0;
    selectionBox_ = box;
    // The member is passed, not the local box, so the address stays good after Begin returns.
    documentFrame().UpdateAllViews(*document, kRedrawBox, &selectionBox_);
    const CKRsVtGrp& root = *document->RootGroup();
    root.CollectSelectedInDrawList(0, fills_);
    root.CollectSelectedInDrawList(3, texts_);
    root.CollectSelectedInDrawList(2, geometry_);
    return 1;
}

int VCKOpDispOrder::OnPoint(uint32_t, DcPoint, tagDVT2D, tagDVT2D snapped)
{
    if (!document_)
        return 0;
    CFsDoc& doc = *document_;
    const int32_t index = NearestShownEntity(doc, snapped);
    if (index < 0)
        return 0;
    // Stored before the kind is checked, so TargetIndex also reports a click that is then turned
    // down.
    targetIndex_ = index;
    CKRsVtGrp& root = *doc.RootGroup();
    const CKRsVt& target = *root.At(index);
    const int32_t type = target.GetType();
    if (type == kTypeCline || type > 998) {
        UpdatePrompt(1);
        return 0;
    }
    const std::vector<EntityId>& moving = isTextOrDimension(type) ? texts_
                                          : type == kTypeFill     ? fills_
                                                                  : geometry_;
    // Entities cannot be placed relative to one of themselves.
    if (std::find(moving.begin(), moving.end(), target.id) != moving.end()) {
        (void)ui().messageBox(kAlreadyChosen, u"", MessageButtons::Ok, MessageIcon::None);
        return 0;
    }

    // The move is tried on the list first: a click that changes nothing
    // (none of the ids in this list, or the order already so) leaves no
    // undo step behind.
    const int list = CKRsVtGrp::DrawOrderList(type);
    // With ids 1 2 3 4 in the list, 1 and 3 moving and 4 clicked, 1 gives 2 4 1 3 and 0 gives 2 1
    // 3 4.
    const int after = commandId_ == ID_DISP_ORDER_ENT_FRONT ? 1 : 0;
    std::vector<EntityId> before = root.drawOrder[list];
    if (root.SetDrawOrderOfEntity(target, moving, after) && root.drawOrder[list] != before) {
        std::vector<EntityId> moved = std::move(root.drawOrder[list]);
        // The old order goes back before the record opens, so that the record starts from the
        // state before the move. The new order is put in only once the record is open; if it is
        // refused, the drawing keeps the old one.
        root.drawOrder[list] = std::move(before);
        DocumentChange change(doc);
        if (change.Open(kUndoDispOrder)) {
            root.drawOrder[list] = std::move(moved);
            root.NoteEdited();
            change.Close(1);
            doc.SetModifiedFlag(1);
        }
    }
    documentFrame().UpdateAllViews(doc, 0, nullptr);
    return 1;
}

int VCKOpDispOrder::OnRButtonDown(uint32_t, DcPoint, CFsView* view)
{
    view_ = view;
    documentFrame().PostCommand(ID_SELECT_ESCAPE);
    return 1;
}

int VCKOpDispOrder::OnKeyIn()
{
    return OnTypedPoint();
}
