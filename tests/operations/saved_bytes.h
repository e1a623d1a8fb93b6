// What the undo and redo checks of the operations compare: the document as
// its file holds it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "document/fs_doc.h"
#include "document/undo_mgr.h"
#include "entities/group/group.h"
#include "tests/support/scratch_folder.h"

// The document saved to `file`, as bytes. The selection goes first: a file
// keeps none, and a selected bit would tell two equal drawings apart.
inline std::vector<uint8_t> SavedDocumentBytes(CFsDoc& doc, const std::filesystem::path& file)
{
    CKRsVtGrp& root = *doc.RootGroup();
    for (int32_t i = 0; i < root.Count(); ++i)
        root.At(i)->AndStatus(~kStatusSelected);
    doc.selection.Empty();
    EXPECT_EQ(doc.WriteDocumentFile(file), 1);
    const std::string bytes = fileBytes(file);
    return {bytes.begin(), bytes.end()};
}

// Undo, redo, undo and redo of the last step give the saved files before
// and after it.
inline void ExpectUndoRedoBytes(CFsDoc& doc, const std::filesystem::path& file,
                                const std::vector<uint8_t>& before)
{
    const std::vector<uint8_t> after = SavedDocumentBytes(doc, file);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(doc.UndoManager().Undo(), 1);
        EXPECT_TRUE(SavedDocumentBytes(doc, file) == before) << "undo, round " << round;
        ASSERT_EQ(doc.UndoManager().Redo(), 1);
        EXPECT_TRUE(SavedDocumentBytes(doc, file) == after) << "redo, round " << round;
    }
}
