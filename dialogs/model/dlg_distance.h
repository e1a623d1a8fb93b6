// The grid correction's spacing dialog ("方眼間隔の設定"): the survey
// grid's spacing across and down, in whole metres.
//
//   CDlgDistance  the model: both spacings; OK with either of them 0 says
//                 "正の整数を入力して下さい。" and keeps the dialog open
//
// Fields: "gridX" and "gridY", edit fields that take expressions.
#pragma once

#include <cstdint>
#include <memory>

#include "dialogs/model/jx_dialog.h"

inline constexpr char16_t kPositiveWholeNumber[] = u"正の整数を入力して下さい。";

class CDlgDistance : public CjxDialog {
public:
    // The document's grid spacing (0 and 0 without a document).
    CDlgDistance(uint32_t x, uint32_t y) : CjxDialog(DialogKind::Distance), gridX(x), gridY(y) {}

    uint32_t gridX;
    uint32_t gridY;

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgDistance>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool OnOK() override;
};
