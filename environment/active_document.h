// The document the user works on, as the code below the document layer
// sees it. The document implements DocumentServices and the document layer
// installs the lookup; with none installed, or no document open, there is
// no active document and the helpers fall back to their defaults.
//
//   DocumentServices         resolution, measuring scale, survey offset,
//                            measuring origin, root entity group, raster
//                            sheet height and undo records of a document
//   SetActiveDocumentLookup  installs the lookup (null: none)
//   ActiveDocumentServices   the active document, or null
//   SetDocMeasureScale, SetDocMeasureParams, SetDocMeasureOrigin
//                            write to the active document; 0 without one
#pragma once

#include <cstdint>

class CKRsVtGrp;

class DocumentServices {
public:
    virtual ~DocumentServices() = default;
    // Dots per inch of the document's raster sheet.
    virtual double Resolution() const = 0;
    // A real length is the sheet length × denominator / numerator.
    virtual void GetMeasureScale(int32_t& numerator, int32_t& denominator) const = 0;
    virtual void SetMeasureScale(int32_t numerator, int32_t denominator) = 0;
    virtual void SetSurveyOffset(int32_t x, int32_t y) = 0;
    virtual void SetMeasureOrigin(double x, double y, double angle, int32_t yReversed) = 0;
    // The root entity group of the drawing; null while there is none.
    virtual CKRsVtGrp* RootGroup() const { return nullptr; }
    // Height of the raster sheet in millimetres (image height over pixels
    // per millimetre); 0 when no raster layer holds an image.
    virtual double SheetHeightMm() const { return 0; }
    // Opens an undo record of the numbered type around a change of the
    // vector data; false refuses the change. `count` is how many records
    // the step takes. A document without an undo manager refuses.
    [[nodiscard]] virtual bool BeginUndoRecord(int32_t /*type*/, int32_t /*param*/,
                                               int32_t /*count*/)
    {
        return false;
    }
    // Closes the open record; it keeps the selected entities as the
    // result of the step.
    virtual void EndUndoRecord(int32_t /*result*/) {}
};

using ActiveDocumentLookup = DocumentServices* (*)();
void SetActiveDocumentLookup(ActiveDocumentLookup lookup);
// The lookup installed now, so that a caller can put it back.
ActiveDocumentLookup InstalledActiveDocumentLookup();
DocumentServices* ActiveDocumentServices();

[[nodiscard]] int SetDocMeasureScale(int32_t numerator, int32_t denominator);
[[nodiscard]] int SetDocMeasureParams(int32_t x, int32_t y);
[[nodiscard]] int SetDocMeasureOrigin(double x, double y, double angle, int32_t flag);
