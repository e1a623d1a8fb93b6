// The vector element filter dialog ("ベクタ要素 フィルタ"): which entity
// kinds, pen colours, line types, width classes and layers the selection
// operations may pick while the command bar's filter switch is on.
//
//   VectorFilterCandidates   the values the drawing holds, one list each
//   GatherFilterCandidates   those values from a root group
//   CDlgSetVFilter           the model: four check lists, the layer check,
//                            the name / number choice and the layer text;
//                            OK builds the new filter record
//   ParseLayerNumberList     "2,5-" and the like into layer flags
//   LayerNumberRanges        layer indices back into that text
//   EditVectorFilter         shows the dialog on a document's filter and
//                            stores the record on OK
//
// Fields: "kind.i", "colour.i", "lineType.i", "width.i" (the check of row
// i), "layer" (check), "byNumber" (0 names, 1 numbers) and the edit
// "layerText"; buttons "allOn" and "allOff".
//
// OK builds the whole record before it stores any of it: a layer text
// that does not parse keeps the dialog open with the document's filter
// as it was, lists included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/filter_check_list.h"
#include "dialogs/model/jx_dialog.h"
#include "entities/group/group.h"

class VectorDocumentServices;

struct VectorFilterCandidates {
    std::vector<int32_t> kinds;     // merged kinds, ascending
    std::vector<int32_t> colours;   // the standard order first, then ascending
    std::vector<int32_t> lineTypes; // ascending
    std::vector<int32_t> widths;    // width classes, ascending
};

// Every entity but construction lines outside groups gives its merged
// kind, its pen, its line type where it has one and its width class
// where it has one; each value once.
VectorFilterCandidates GatherFilterCandidates(const CKRsVtGrp& root);

// The label of a merged kind; empty for kinds without one.
std::u16string FilterKindLabel(int32_t kind);

class CDlgSetVFilter : public CjxDialog {
public:
    static constexpr std::u16string_view kTitle = u"ベクタ要素 フィルタ";

    // `keepMarks`: the "VFilterSave" option; 1 shows `record` again.
    CDlgSetVFilter(const VectorFilterCandidates& candidates, const SelectionFilter& record,
                   int32_t keepMarks, int32_t layerCount);

    FilterCheckList kinds, colours, lineTypes, widths;

    bool LayerCheck() const { return layerCheck_; }
    // The layer mode the edit shows: true by number.
    bool ByNumber() const { return shownByNumber_; }
    const std::u16string& LayerText() const { return editText_; }
    void SetLayerText(std::u16string_view text) { editText_ = text; }

    void SetLayerCheck(bool on);
    // The radio buttons: the edit keeps the text of each mode apart.
    void ChooseByNumber(bool byNumber);
    void AllOn();
    void AllOff();

    // After OK: the record to store.
    const SelectionFilter& Result() const { return result_; }

    std::unique_ptr<CjxDialog> Clone() const override
    {
        return std::make_unique<CDlgSetVFilter>(*this);
    }
    void DoDataExchange(DataExchange& dx) override;
    bool FieldEnabled(std::string_view field) const override;
    bool OnOK() override;
    int OnButton(std::string_view button) override;

private:
    // A script's or face's row fields as last exchanged, so that a save
    // sees which marks the user changed (the others may have followed
    // the rule since).
    struct Shown {
        std::vector<bool> marks[4];
    };
    FilterCheckList* list(size_t i);
    void remember();

    SelectionFilter result_;
    int32_t layerCount_ = 0;
    bool layerCheck_ = false;
    bool byNumber_ = false;      // as last confirmed
    bool shownByNumber_ = false; // the mode the edit shows
    std::u16string numbersText_, namesText_, editText_;
    Shown shown_;
};

// The layer flags of `text` for `layerCount` layers, 1-based in the text:
// "n", "a-b" (nothing when a > b), "-b" (1 to b), "a-" (a to the last),
// separated by commas; a comma straight after "a-" leaves the range open
// to the next number, or to the last layer at the end. A fault shows its
// message under the dialog's title and gives false; flags are then
// undefined.
bool ParseLayerNumberList(std::u16string_view text, int32_t layerCount, std::vector<bool>& flags);

// 0-based indices, ascending, as 1-based runs "a-b" and single "n" joined
// with ","; "1" for none.
std::u16string LayerNumberRanges(const std::vector<int32_t>& indices);

// Shows the dialog on the document's filter record; on OK the record
// takes the dialog's result and true comes back.
bool EditVectorFilter(VectorDocumentServices& document);
