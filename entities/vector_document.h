// A document's vector data as the entity model reaches it, through the group
// that holds an entity: VectorDocumentServices beside DocumentServices.
#pragma once

#include <cstdint>
#include <string>

#include "environment/active_document.h"
#include "geometry/dvt2d.h"

class CKIntList;
class CKRsVtGrp;
class CKSelection;

class VectorDocumentServices : public DocumentServices {
public:
    // A vector document always has its root group (RootGroup never null).
    CKRsVtGrp& Root() const { return *RootGroup(); }
    virtual CKSelection& Selection() = 0;
    // The layer table: the layers in use, and the visible word of a layer
    // record (non-zero: shown; 0 for an index outside the table).
    virtual int32_t LayerCount() const { return 0; }
    virtual int32_t LayerVisible(int32_t /*layer*/) const { return 0; }
    virtual std::u16string LayerName(int32_t /*layer*/) const { return {}; }
    // The layer new entities go on, and a layer's colour code.
    virtual int32_t ActiveLayer() const { return 0; }
    virtual int32_t LayerColor(int32_t /*layer*/) const { return 0; }
};

// The document an entity of the group belongs to: the group's own; with
// no group, or a working set that belongs to none, the active document.
DocumentServices* DocumentOf(const CKRsVtGrp* group);
// The same when it holds vector data, else null.
VectorDocumentServices* VectorDocumentOf(const CKRsVtGrp* group);
// The active document when it holds vector data, else null.
VectorDocumentServices* ActiveVectorDocument();

// Union of the draw extents of the root-group entities the document's
// selection names; 0 when the selection is empty.
int GetSelectionDrawExtent(CKRsVtGrp& group, VectorDocumentServices& document, DBox& box);
// The selected indices of the group's document (DocumentOf), ascending; 0
// without a document or a selection.
int CopySelectionIndices(const CKRsVtGrp* group, CKIntList& list);
