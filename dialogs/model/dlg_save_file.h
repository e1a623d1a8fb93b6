// The previewing save dialog of Save As and of the single output.
//
//   SaveDialogRequest  what the command shows and reads back
//   CDlgSaveFile       the model over it
//
// Fields: "name" (the path chosen), "filter" (1-based index into the
// list; 0 none). The face answers with the name that will be written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "dialogs/model/jx_dialog.h"

struct SaveDialogRequest {
    std::filesystem::path startName;
    std::u16string defaultExtension; // with its dot
    std::u16string filters;          // "name|pattern|…||"
    int32_t filterIndex = 0;         // 1-based; 0 none
    std::filesystem::path chosen;    // the answer
};

class CDlgSaveFile : public CjxDialog {
public:
    explicit CDlgSaveFile(const SaveDialogRequest& shown)
        : CjxDialog(DialogKind::SaveFile), request(shown)
    {}

    SaveDialogRequest request;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgSaveFile>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
};
