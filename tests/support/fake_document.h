// A document stand-in for the helpers that ask the active document: it
// answers a resolution, keeps what the measuring setters give it and
// counts the undo records opened and closed (undo_document.h adds a
// snapshot of the root group to undo them).
//
//   FakeDocument           the stand-in, with its fields open to the test
//   SetActiveFakeDocument  installs a lookup that finds `document` (null:
//                          a lookup that finds no open document)
#pragma once

#include "environment/active_document.h"
#include "tests/support/undo_log.h"

#include <cstdint>

class FakeDocument : public DocumentServices {
public:
    double dpi = 400;
    int32_t num = 1, den = 100;
    int32_t offset[2] = {};
    double origin[3] = {};
    int32_t flag = 0;
    CKRsVtGrp* root = nullptr;
    double sheetHeight = 0;

    double Resolution() const override { return dpi; }
    void GetMeasureScale(int32_t& n, int32_t& d) const override
    {
        n = num;
        d = den;
    }
    void SetMeasureScale(int32_t n, int32_t d) override
    {
        num = n;
        den = d;
    }
    void SetSurveyOffset(int32_t x, int32_t y) override
    {
        offset[0] = x;
        offset[1] = y;
    }
    CKRsVtGrp* RootGroup() const override { return root; }
    double SheetHeightMm() const override { return sheetHeight; }

    UndoLog undo;
    bool BeginUndoRecord(int32_t type, int32_t, int32_t) override { return undo.Begin(type); }
    void EndUndoRecord(int32_t result) override { undo.End(result); }
    void SetMeasureOrigin(double x, double y, double a, int32_t f) override
    {
        origin[0] = x;
        origin[1] = y;
        origin[2] = a;
        flag = f;
    }
};

inline void SetActiveFakeDocument(FakeDocument* document)
{
    static FakeDocument* active = nullptr;
    active = document;
    SetActiveDocumentLookup([]() -> DocumentServices* { return active; });
}
