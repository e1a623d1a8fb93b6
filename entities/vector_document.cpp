/*
 * Finds the document behind an entity group and reads its selection. The finders build on one
 * another: the group's own document or the active one, then a cast that yields null for a document
 * without vector data. The selection helpers report an empty selection as 0 and leave their output
 * untouched.
 */
#include "entities/vector_document.h"

#include <algorithm>

#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/int_list.h"

DocumentServices* DocumentOf(const CKRsVtGrp* group)
{
    if (group && group->Document())
        return group->Document();
    return ActiveDocumentServices();
}

VectorDocumentServices* VectorDocumentOf(const CKRsVtGrp* group)
{
    return dynamic_cast<VectorDocumentServices*>(DocumentOf(group));
}

VectorDocumentServices* ActiveVectorDocument()
{
    return VectorDocumentOf(nullptr);
}

int GetSelectionDrawExtent(CKRsVtGrp& group, VectorDocumentServices& document, DBox& box)
{
    const CKSelection& sel = document.Selection();
    if (sel.indices.empty())
        return 0;
    CKRsVtGrp& root = document.Root();
    DBox all = DBox::Empty();
    for (uint32_t index : sel.indices) {
        // An index outside the root group is skipped; were all of them skipped, the result would
        // still be 1, with an empty box.
        if (index >= static_cast<uint32_t>(root.Count()))
            continue;
        DBox b = DBox::Empty();
        root.At(static_cast<int32_t>(index))->GetDrawExtent(b, &group);
        all.Add(b);
    }
    box = all;
    return 1;
}

int CopySelectionIndices(const CKRsVtGrp* group, CKIntList& list)
{
    VectorDocumentServices* doc = VectorDocumentOf(group);
    if (!doc || doc->Selection().indices.empty())
        return 0;
    const auto& indices = doc->Selection().indices;
    list.Free();
    list.Alloc(static_cast<int32_t>(indices.size()));
    for (uint32_t index : indices)
        list.Append(static_cast<int32_t>(index));
    std::sort(list.Data(), list.Data() + list.Count());
    return 1;
}
