// A vector document stand-in with a layer table, installed as the active
// document while a test fixture lives.
//
//   LayeredDocument   root group, selection record and layer words/names
//   ActiveLayeredDocument  fixture base that installs and removes it
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entities/group/group.h"
#include "entities/group/selection.h"
#include "entities/vector_document.h"
#include "tests/support/undo_log.h"

class LayeredDocument : public VectorDocumentServices {
public:
    mutable CKRsVtGrp root; // handed out by the const RootGroup
    CKSelection selection;
    std::vector<int32_t> visible = {1, 1, 0, 0x100};
    std::vector<std::u16string> names = {u"Walls", u"doors", u"hidden", u"notes"};

    double Resolution() const override { return 200; }
    void GetMeasureScale(int32_t& n, int32_t& d) const override { n = d = 1; }
    void SetMeasureScale(int32_t, int32_t) override {}
    void SetSurveyOffset(int32_t, int32_t) override {}
    void SetMeasureOrigin(double, double, double, int32_t) override {}
    CKRsVtGrp* RootGroup() const override { return &root; }
    CKSelection& Selection() override { return selection; }
    UndoLog undo;
    bool BeginUndoRecord(int32_t type, int32_t, int32_t) override { return undo.Begin(type); }
    void EndUndoRecord(int32_t result) override { undo.End(result); }
    int32_t LayerCount() const override { return static_cast<int32_t>(visible.size()); }
    int32_t LayerVisible(int32_t i) const override
    {
        return i >= 0 && i < LayerCount() ? visible[static_cast<size_t>(i)] : 0;
    }
    std::u16string LayerName(int32_t i) const override
    {
        return i >= 0 && i < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(i)]
                                                                : std::u16string();
    }
};

inline LayeredDocument*& ActiveLayered()
{
    static LayeredDocument* active = nullptr;
    return active;
}

class ActiveLayeredDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        ActiveLayered() = &doc;
        SetActiveDocumentLookup([]() -> DocumentServices* { return ActiveLayered(); });
    }
    void TearDown() override
    {
        ActiveLayered() = nullptr;
        SetActiveDocumentLookup(nullptr);
    }
    void Add(std::unique_ptr<CKRsVt> e, int32_t layer = 0)
    {
        e->layer = layer;
        ASSERT_GT(doc.root.AppendEntity(std::move(e), 1), 0);
    }
    LayeredDocument doc;
};
