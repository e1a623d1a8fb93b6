// The active document's vector data as the entity model reaches it: the
// document implements VectorDocumentServices beside DocumentServices.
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

// The active document when it holds vector data, else null.
VectorDocumentServices* ActiveVectorDocument();

// Union of the draw extents of the root-group entities the document's
// selection names; 0 when the selection is empty.
int GetSelectionDrawExtent(CKRsVtGrp& group, VectorDocumentServices& document, DBox& box);
// The active document's selected indices, ascending; 0 without an active
// document or a selection.
int CopyActiveSelectionIndices(CKIntList& list);
