// Hatch and fill: closed loops picked out of the vector drawing become the
// boundaries of one fill entity, hatched with the pattern of the command
// bar.
//
//   VCKOpInFill  the loop picking of VCKOpSelLoop (closed loops only), a
//                preview fill rebuilt at each pick and shown as a cross
//                hatch, and "配置" (or Enter) making the fill under one undo
//                record (type 21)
//
// The pattern values are a working copy of the document's hatch values;
// the bar's "設定" edits the copy. Making a fill writes the used pattern's
// values back into the document and takes the whole copy again, so values
// edited for another pattern are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/hatch_values.h"
#include "entities/fill.h"
#include "operations/select/op_sel_loop.h"

class VCKOpInFill : public VCKOpSelLoop {
public:
    static constexpr int32_t kModeCombo = 101;
    static constexpr int32_t kPatternCombo = 106;
    static constexpr int32_t kPlaceButton = 113;
    static constexpr int32_t kSettingsButton = 114;

    ~VCKOpInFill() override;
    std::u16string GetTitle() const override { return u"ハッチング"; }
    std::vector<int32_t> GetOptionControls() const override;
    int Begin(CFsDoc* document, int32_t commandId, int32_t pointCount) override;
    int OnKeyIn() override;
    int OnOptionCommand(int32_t control) override;
    void DrawLoopPaths(CKDrawContext& ctx) override;
    void OnLoopComplete(int flag) override;

    // The pattern kind of the bar's combo 106: its index, 15 for index 0
    // (solid), -1 without a selection.
    int32_t PatternKind() const;

    HatchValues& PatternValues() { return values_; }
    const HatchValues& PatternValues() const { return values_; }
    // The fill being built; null before the first loop.
    const CKRVFill* PreviewFill() const { return preview_.get(); }

private:
    void RebuildPreview();
    // Makes the fill from the preview; 0 without a boundary.
    int MakeFill();

    HatchValues values_{};
    std::unique_ptr<CKRVFill> preview_;
};
