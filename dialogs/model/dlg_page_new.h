// The page layout dialog ("ページレイアウト") of the page setup command.
//
//   PageLayout   what the dialog shows and returns
//   CDlgPageNew  the model
//
// The paper is one of the program's papers, or the size the dialog opened
// with when it is none of them; sizes are the landscape sheet's, long side
// across, so the orientation alone turns the page. The margins are whole
// millimetres, as the page setup keeps them (a fraction is dropped when
// the dialog opens).
//
// Fields: "paper" (0 … 11 the papers, 12 the size it opened with),
// "orientation" (0 portrait, 1 landscape), "margin.left", "margin.top",
// "margin.right", "margin.bottom". Its button "save" ends it like OK
// with 3019, which also makes the values the page defaults.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "dialogs/model/jx_dialog.h"

struct PageLayout {
    int32_t longMm = 297;
    int32_t shortMm = 210;
    int32_t orientation = 1;
    int32_t margins[4] = {}; // left, top, right, bottom
};

class CDlgPageNew : public CjxDialog {
public:
    static constexpr int kIdSave = 3019;
    static constexpr int32_t kOpenedSize = 12;
    static constexpr int32_t kMaxMarginMm = 1000;

    // `margins` in mm, cut to whole ones.
    CDlgPageNew(int32_t longMm, int32_t shortMm, int32_t orientation, const double margins[4]);

    PageLayout page;
    int32_t paper; // the choice: a paper index or kOpenedSize

    // The size of a choice, long side first.
    void SizeOf(int32_t choice, int32_t& longMm, int32_t& shortMm) const;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgPageNew>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool OnOK() override;
    int OnButton(std::string_view button) override;
    bool ButtonTakesFields(std::string_view button) const override { return button == "save"; }

private:
    int32_t openedLong_;
    int32_t openedShort_;
};
