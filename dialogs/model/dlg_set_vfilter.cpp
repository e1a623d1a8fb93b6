/*
 * Builds a vector selection filter from what a drawing holds and what the user ticks.
 * EditVectorFilter collects the distinct values below the root group, opens the dialog on the
 * stored filter and writes the result back only when the dialog ends with OK. While it is open,
 * DoDataExchange carries marks and layer text between the fields and the model, and shown_
 * remembers the marks last exchanged so that a save can tell which ones changed. OnOK assembles a
 * fresh SelectionFilter and replaces result_ as its last step. Layer numbers are 1-based in the
 * text and 0-based in the record; ParseLayerNumberList and LayerNumberRanges bridge the two.
 */
#include "dialogs/model/dlg_set_vfilter.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>

#include "dialogs/model/dialog_host.h"
#include "entities/group/filter_values.h"
#include "entities/vector_document.h"
#include "environment/option_values.h"
#include "platform/ui.h"

namespace {

// The order must match list(): one index picks both the prefix and the check list, so "colour.3"
// is row 3 of the second list.
constexpr std::array<const char*, 4> kListFields = {"kind.", "colour.", "lineType.", "width."};

// The colours a drawing usually holds, in the order the list shows them.
constexpr std::array<int32_t, 16> kStandardColours = {0,  2,  4,  6,  8,  10, 12,  16,
                                                      18, 20, 22, 24, 26, 28, 283, 284};

bool isBlank(char16_t c)
{
    // U+3000 is the full-width space of Japanese text input, so it counts as blank beside the
    // ASCII ones.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000';
}

std::u16string trimmed(std::u16string_view text)
{
    // Only the ends are cut; blanks inside stay, and a text of nothing but blanks becomes empty.
    size_t first = 0, last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return std::u16string(text.substr(first, last - first));
}

std::u16string number(int64_t n)
{
    const std::string s = std::to_string(n);
    // to_string gives ASCII characters only, so widening them one by one is a correct conversion
    // to UTF-16.
    return {s.begin(), s.end()};
}

std::u16string kindText(int32_t kind)
{
    return FilterKindLabel(kind);
}

void warn(std::u16string_view text)
{
    (void)ui().messageBox(text, CDlgSetVFilter::kTitle, MessageButtons::Ok, MessageIcon::Warning);
}

} // namespace

VectorFilterCandidates GatherFilterCandidates(const CKRsVtGrp& root)
{
    // Sets drop repeated values and iterate in ascending order, which is the order the candidate
    // lists promise.
    std::set<int32_t> kinds, colours, lineTypes, widths;
    for (int32_t i = 0; i < root.Count(); ++i) {
        const CKRsVt& e = *root.At(i);
        // A construction line adds nothing at all, not even its pen. The kind is tested first, so
        // a group is kept whatever IsConstructionLine says of it.
        const int32_t kind = MergedFilterKind(e);
        if (kind != kFilterKindGroup && e.IsConstructionLine())
            continue;
        kinds.insert(kind);
        colours.insert(e.pen);
        // A negative result stands for "has none" and must not become a row; the same holds for
        // the width below.
        if (const int32_t lineType = FilterLineType(e); lineType >= 0)
            lineTypes.insert(lineType);
        if (const int32_t width = GetEntityStyleIndex(e); width >= 0)
            widths.insert(width);
    }
    VectorFilterCandidates c;
    c.kinds.assign(kinds.begin(), kinds.end());
    c.lineTypes.assign(lineTypes.begin(), lineTypes.end());
    c.widths.assign(widths.begin(), widths.end());
    // erase returns how many values it removed, so each standard colour that is present moves over
    // in table order and the remainder follows ascending. Pens {2, 5, 283, 300} come out as 2,
    // 283, 5, 300.
    for (int32_t standard : kStandardColours)
        if (colours.erase(standard))
            c.colours.push_back(standard);
    c.colours.insert(c.colours.end(), colours.begin(), colours.end());
    return c;
}

std::u16string FilterKindLabel(int32_t kind)
{
    switch (kind) {
    case kTypeLine: return u"直線";
    case kTypeArc: return u"円(弧)";
    case kTypeArrow: return u"矢印記号";
    case kTypeText: return u"文字";
    case kTypePolyLine: return u"ポリライン";
    case kTypeEarc: return u"楕円(弧)";
    case kTypeFill: return u"ハッチング";
    case kTypeNurbs: return u"自由曲線";
    case kTypeDimLinear: return u"寸法線";
    case kTypePenSketch: return u"ペンスケッチ";
    case kTypeMparam: return u"測定寸法";
    case kFilterKindGroup: return u"グループ";
    default: return {};
    }
}

// ---------------------------------------------------------------------------
// The dialog

CDlgSetVFilter::CDlgSetVFilter(const VectorFilterCandidates& candidates,
                               const SelectionFilter& record, int32_t keepMarks, int32_t layerCount)
    : CjxDialog(DialogKind::VectorFilter), result_(record), layerCount_(layerCount)
{
    kinds.Fill(candidates.kinds, kindText);
    colours.Fill(candidates.colours, FilterNumberText);
    lineTypes.Fill(candidates.lineTypes, FilterNumberText);
    widths.Fill(candidates.widths, FilterWidthText);
    // With any other value the dialog opens with the layer check off, names mode and empty texts,
    // while result_ still starts as a copy of the record.
    if (keepMarks == 1) {
        kinds.CheckValues(record.kinds);
        colours.CheckValues(record.pens);
        lineTypes.CheckValues(record.lineTypes);
        widths.CheckValues(record.widths);
        layerCheck_ = record.value != 0;
        byNumber_ = record.layerByIndex != 0;
        namesText_ = record.text;
        // The record holds indices, not the number text, so that text is rebuilt: "1,2,3" comes
        // back as "1-3". Names come back as they were stored.
        if (byNumber_)
            numbersText_ = LayerNumberRanges(record.layerIndices);
    }
    shownByNumber_ = byNumber_;
    editText_ = shownByNumber_ ? numbersText_ : namesText_;
    // Gives a save that comes before any load a baseline to compare with.
    remember();
}

FilterCheckList* CDlgSetVFilter::list(size_t i)
{
    FilterCheckList* lists[] = {&kinds, &colours, &lineTypes, &widths};
    return lists[i];
}

void CDlgSetVFilter::remember()
{
    for (size_t l = 0; l < 4; ++l) {
        const auto& rows = list(l)->rows;
        shown_.marks[l].assign(rows.size(), false);
        for (size_t i = 0; i < rows.size(); ++i)
            shown_.marks[l][i] = rows[i].checked;
    }
}

void CDlgSetVFilter::SetLayerCheck(bool on)
{
    layerCheck_ = on;
}

void CDlgSetVFilter::ChooseByNumber(bool byNumber)
{
    // Order matters from here on: the edit's text is put away under the old mode before the flag
    // flips, then the other mode's text is fetched. byNumber_ stays as it was until OnOK confirms
    // the choice.
    if (byNumber == shownByNumber_)
        return;
    (shownByNumber_ ? numbersText_ : namesText_) = trimmed(editText_);
    shownByNumber_ = byNumber;
    editText_ = shownByNumber_ ? numbersText_ : namesText_;
}

void CDlgSetVFilter::AllOn()
{
    // Changes the rows but not shown_, which takes the new marks when the next load calls
    // remember().
    for (size_t l = 0; l < 4; ++l)
        list(l)->SetAll(true);
    SetLayerCheck(true);
}

void CDlgSetVFilter::AllOff()
{
    for (size_t l = 0; l < 4; ++l)
        list(l)->SetAll(false);
    SetLayerCheck(false);
}

void CDlgSetVFilter::DoDataExchange(DataExchange& dx)
{
    for (size_t l = 0; l < 4; ++l) {
        FilterCheckList& rows = *list(l);
        for (size_t i = 0; i < rows.rows.size(); ++i) {
            // A save starts from the mark last exchanged, not from the row's present state. A
            // click on one row may have altered others, and comparing with the present state would
            // take those for user input. If only row 1 differs from shown_, only row 1 gets
            // ClickCheck.
            bool mark = dx.Saving() ? shown_.marks[l][i] : rows.rows[i].checked;
            dx.Check(kListFields[l] + std::to_string(i), mark);
            if (dx.Saving() && mark != shown_.marks[l][i]) {
                // The baseline moves along with the click, so a second save of the same fields
                // does not click the row again.
                shown_.marks[l][i] = mark;
                rows.ClickCheck(i, mark);
            }
        }
    }
    // Without an edit control the layer text travels as an ordinary text field, in both
    // directions.
    CjxEdit* edit = dx.Edit("layerText");
    if (dx.Saving()) {
        if (edit)
            editText_ = edit->Text();
        else
            dx.Text("layerText", editText_);
        bool check = layerCheck_;
        dx.Check("layer", check);
        SetLayerCheck(check);
        int32_t mode = shownByNumber_ ? 1 : 0;
        dx.RangeInt("byNumber", mode, 0, 1);
        // Must follow the reading of editText_ above: ChooseByNumber files the typed text under
        // the mode it was typed in. The field then receives the other mode's text, which the next
        // save would otherwise overwrite with the old one.
        if ((mode == 1) != shownByNumber_) {
            ChooseByNumber(mode == 1);
            dx.SetFieldText("layerText", editText_);
        }
        return;
    }
    // The marks just sent to the fields become the baseline for the next save.
    remember();
    bool check = layerCheck_;
    dx.Check("layer", check);
    int32_t mode = shownByNumber_ ? 1 : 0;
    dx.Choice("byNumber", mode);
    if (edit)
        edit->SetText(editText_);
    else
        dx.Text("layerText", editText_);
}

bool CDlgSetVFilter::FieldEnabled(std::string_view field) const
{
    if (field == "byNumber" || field == "layerText")
        return layerCheck_;
    return true;
}

int CDlgSetVFilter::OnButton(std::string_view button)
{
    if (button == "allOn")
        AllOn();
    else if (button == "allOff")
        AllOff();
    return kKeepOpen;
}

bool CDlgSetVFilter::OnOK()
{
    const std::u16string text = trimmed(editText_);
    // The text matters only while the layer check is on; with it off an empty or malformed text
    // does not hold up OK.
    if (layerCheck_ && text.empty()) {
        std::u16string message = u"レイヤ:\n入力値がありません。\n";
        message += shownByNumber_ ? u"数値" : u"名称";
        message += u"を記入してください。";
        warn(message);
        return false;
    }
    // Built whole first: a refused layer text must not leave half a filter.
    SelectionFilter next;
    // The checked values are stored even when the list is not active; the enabled flag alone tells
    // whether the list restricts the selection.
    const auto take = [](const FilterCheckList& rows, std::vector<int32_t>& values,
                         int32_t& enabled) {
        values = rows.CheckedValues();
        enabled = rows.Active() ? 1 : 0;
    };
    take(kinds, next.kinds, next.kindEnabled);
    take(colours, next.pens, next.penEnabled);
    take(lineTypes, next.lineTypes, next.lineTypeEnabled);
    take(widths, next.widths, next.widthEnabled);
    // Starts from the names last put away, so confirming in number mode, or with the layer check
    // off, still hands the record the earlier names text.
    std::u16string names = namesText_;
    if (layerCheck_) {
        if (shownByNumber_) {
            std::vector<bool> flags;
            // The parser has already shown its message. No member has changed yet, so the dialog
            // stays open with its former result.
            if (!ParseLayerNumberList(text, layerCount_, flags))
                return false;
            for (size_t i = 0; i < flags.size(); ++i)
                if (flags[i])
                    next.layerIndices.push_back(static_cast<int32_t>(i));
            numbersText_ = text;
        } else {
            names = text;
            size_t start = 0;
            // Splits at commas and drops blank parts: "A, ,B" gives "A" and "B", and a lone ","
            // gives no name at all.
            for (;;) {
                const size_t comma = names.find(u',', start);
                std::u16string part = trimmed(std::u16string_view(names).substr(
                    start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
                if (!part.empty())
                    next.layerNames.push_back(std::move(part));
                if (comma == std::u16string::npos)
                    break;
                start = comma + 1;
            }
        }
    }
    namesText_ = names;
    byNumber_ = shownByNumber_;
    next.value = layerCheck_ ? 1 : 0;
    next.layerByIndex = byNumber_ ? 1 : 0;
    next.text = namesText_;
    // A layer text can pass and still select nothing, such as "5-3" or, in names mode, ",". The
    // layer condition is then off, while value keeps the check mark for the next time the dialog
    // opens.
    next.layerEnabled =
        layerCheck_ && (byNumber_ ? !next.layerIndices.empty() : !next.layerNames.empty()) ? 1 : 0;
    result_ = std::move(next);
    return true;
}

// ---------------------------------------------------------------------------
// Layer numbers

bool ParseLayerNumberList(std::u16string_view text, int32_t layerCount, std::vector<bool>& flags)
{
    // Both fault helpers return false so that a caller can report and leave in one statement.
    const auto formatFault = [] {
        warn(u"レイヤ:\n書式が正しくありません。");
        return false;
    };
    const auto rangeFault = [layerCount] {
        warn(u"レイヤ:\n数値の入力範囲は 1≦ｎ≦" + number(layerCount) + u" です。");
        return false;
    };
    // A negative count is raised to 0 before the cast, which would otherwise turn it into an
    // enormous size.
    flags.assign(static_cast<size_t>(std::max(layerCount, 0)), false);
    const auto digit = [&text](size_t at) {
        return at < text.size() && text[at] >= u'0' && text[at] <= u'9';
    };
    // A run of digits; far too large numbers stay far too large.
    const auto readNumber = [&](size_t& at) {
        int64_t n = 0;
        while (digit(at)) {
            // Capping at every digit keeps n * 10 within 64 bits however long the run is.
            n = std::min<int64_t>(n * 10 + (text[at] - u'0'), std::numeric_limits<int32_t>::max());
            ++at;
        }
        return n;
    };
    // This range keeps layer - 1 inside flags when the marks are set below.
    const auto inRange = [layerCount](int64_t n) { return n >= 1 && n <= layerCount; };
    size_t at = 0;
    // Each pass reads one token and the comma after it. Blanks are not skipped, so "2, 5" is a
    // format fault. With 6 layers "2,5-" sets flags 1, 4 and 5.
    for (;;) {
        int64_t first = 0, last = 0;
        if (digit(at)) {
            first = last = readNumber(at);
            if (at < text.size() && text[at] == u'-') {
                ++at;
                if (digit(at)) {
                    last = readNumber(at);
                } else if (at == text.size()) {
                    last = layerCount;
                } else if (text[at] == u',') {
                    // "a-," runs on to the next number, or to the last layer.
                    ++at;
                    // "2-,5" therefore means layers 2 to 5, and "2-," with 6 layers means 2 to 6.
                    if (digit(at))
                        last = readNumber(at);
                    else if (at == text.size())
                        last = layerCount;
                    else
                        return formatFault();
                } else {
                    return formatFault();
                }
            }
            if (!inRange(first) || !inRange(last))
                return rangeFault();
        } else if (at < text.size() && text[at] == u'-' && digit(at + 1)) {
            ++at;
            first = 1;
            last = readNumber(at);
            if (!inRange(last))
                return rangeFault();
        } else {
            return formatFault(); // an empty token or a stray character
        }
        // With first above last the loop does not run, and the token is accepted without setting a
        // flag.
        for (int64_t layer = first; layer <= last; ++layer)
            flags[static_cast<size_t>(layer - 1)] = true;
        if (at == text.size())
            return true;
        if (text[at] != u',')
            return formatFault();
        ++at; // the next token; the text's end after a comma is an empty one
    }
}

std::u16string LayerNumberRanges(const std::vector<int32_t>& indices)
{
    std::u16string out;
    for (size_t i = 0; i < indices.size();) {
        size_t j = i;
        // j moves to the last index of a run of neighbours, which needs ascending input. {0, 1, 2,
        // 4} gives "1-3,5".
        while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1)
            ++j;
        if (!out.empty())
            out += u',';
        out += number(indices[i] + 1);
        if (j > i)
            out += u'-' + number(indices[j] + 1);
        i = j + 1;
    }
    return out.empty() ? u"1" : out;
}

// ---------------------------------------------------------------------------

bool EditVectorFilter(VectorDocumentServices& document)
{
    CKRsVtGrp& root = document.Root();
    CDlgSetVFilter dialog(GatherFilterCandidates(root), root.filter,
                          Options().General.keepFilterMarks, document.LayerCount());
    if (dialogHost().Show(dialog) != kIdOk)
        return false;
    root.filter = dialog.Result();
    return true;
}
