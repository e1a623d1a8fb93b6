#include "operations/convert/convert_pick.h"

#include <algorithm>
#include <new>

#include "document/fs_doc.h"
#include "entities/group/group.h"
#include "operations/operate.h"

int32_t NearestShownEntity(const CFsDoc& doc, tagDVT2D p)
{
    int32_t index = -1;
    double dist2 = 0;
    if (!doc.RootGroup()->DistanceTo(p, kUnlimitedPick, index, dist2))
        return -1;
    return index;
}

bool PrepareReplacement(CKRsVtGrp& root, const CKRsVt& replacement)
{
    if (!root.ReserveMore(1))
        return false;
    const int list = CKRsVtGrp::DrawOrderList(replacement.GetType());
    // Room for one more id in either place: an old id that stood in no
    // list is followed by its replacement at the end.
    if (list >= 0) {
        try {
            root.drawOrder[list].reserve(root.drawOrder[list].size() + 1);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<CKRsVt> ReplaceEntity(CKRsVtGrp& root, int32_t index,
                                      std::unique_ptr<CKRsVt> replacement, DrawPlace place)
{
    std::unique_ptr<CKRsVt> old = root.RemoveAt(index);
    const int oldList = CKRsVtGrp::DrawOrderList(old->GetType());
    const int newList = CKRsVtGrp::DrawOrderList(replacement->GetType());
    bool placed = false;
    if (oldList >= 0) {
        std::vector<EntityId>& ids = root.drawOrder[oldList];
        const auto at = std::find(ids.begin(), ids.end(), old->id);
        if (at != ids.end()) {
            if (place == DrawPlace::Replace && oldList == newList) {
                *at = replacement->id;
                placed = true;
            } else {
                ids.erase(at);
            }
        }
    }
    if (!placed && newList >= 0)
        root.drawOrder[newList].push_back(replacement->id); // within the room reserved
    // The slot the old entity left makes the room.
    (void)root.InsertEntity(index, std::move(replacement));
    return old;
}
