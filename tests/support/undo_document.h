// A document stand-in that keeps the root group as it was when its undo
// record opened, and the entities selected when the record closed, so a
// test can undo the step at once and see what the record holds as its
// result.
//
//   UndoDocument   FakeDocument with a snapshot; Undo puts it back
#pragma once

#include <memory>
#include <vector>

#include "entities/group/group.h"
#include "tests/support/fake_document.h"

class UndoDocument : public FakeDocument {
public:
    std::unique_ptr<CKRsVtGrp> before;
    std::vector<int32_t> resultSelected; // indexes selected at the close

    bool BeginUndoRecord(int32_t type, int32_t param, int32_t count) override
    {
        if (!root || !FakeDocument::BeginUndoRecord(type, param, count))
            return false;
        before = root->DeepCopy();
        return true;
    }
    void EndUndoRecord(int32_t result) override
    {
        FakeDocument::EndUndoRecord(result);
        resultSelected.clear();
        for (int32_t i = 0; i < root->Count(); ++i)
            if (root->At(i)->IsSelected())
                resultSelected.push_back(i);
    }
    // Puts the group back as the last record found it: entities with their
    // ids and the drawing order.
    bool Undo()
    {
        if (!root || !before)
            return false;
        root->Clear();
        for (int32_t i = 0; i < before->Count(); ++i)
            if (root->AppendEntity(before->At(i)->Clone(), 0) == 0)
                return false;
        for (int i = 0; i < CKRsVtGrp::kDrawOrderLists; ++i)
            root->drawOrder[i] = before->drawOrder[i];
        root->constructionCount = before->constructionCount;
        before.reset();
        return true;
    }
};
