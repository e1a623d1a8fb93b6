// Drawing a dimension: its sub-elements with the dimension's pen, then its
// text glyph by glyph, each glyph in a font of its own size so that parts
// of a stacked text and reduced runs change size inside a line, with the
// over- and underlines, boxes and arcs that the text's marks ask for.
//
// The text is laid out in a frame: u along the text from the start of the
// text box, v towards its head, v = 0 at the foot of the last line. A frame
// point (u, v) lies on the sheet at
//   x = O.x + dx·(M + u) − dy·(R + v),  y = O.y − dy·(M + u) − dx·(R + v)
// with (dx, dy) the reading direction on the page, O the text point and
// (M, R) the anchor's offsets.
#include <algorithm>
#include <cmath>

#include "entities/dimensions/dim_kinds.h"
#include "entities/dimensions/dim_text_measure.h"
#include "entities/dimensions/dim_text_place.h"
#include "entities/draw/draw_context.h"
#include "environment/option_values.h"
#include "geometry/boxes.h"
#include "geometry/text_helpers.h"
#include "platform/math_constants.h"

namespace {

// Reads the option word afresh on each call, which DrawXor relies on: it switches display bits in
// the word around its DrawText call, and the runs drawn inside must see them.
uint32_t UnitWord()
{
    return Options().DimSettingsFlags;
}

// A pending state has been asked for by a mark but has no glyph yet; AfterGlyph turns it into Over
// or Under at the next glyph, so a line with no glyph after its mark draws nothing.
enum class LineState { None, OverPending, UnderPending, Over, Under };
// Upper, Lower and Superscript take the ratio rS_, Reduced takes rD_; None is the full size. Only
// one part is in force at a time, so parts don't nest.
enum class Part { None, Upper, Lower, Reduced, Superscript };

// Used only to measure a cell and set the width class; the character itself is not drawn.
constexpr char16_t kArcMarkCell = u'\u570B';

bool IsLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\uE084';
}
bool IsDecimalPoint(char16_t c)
{
    return c == u'.' || c == u'\uFF0E';
}
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
// U+E08D is left out because it is drawn as a square cell. U+E084 lies in the range too but is a
// line break, so Walk has to test for breaks before marks.
bool IsMark(char16_t c)
{
    return c >= u'\uE082' && c <= u'\uE090' && c != u'\uE08D';
}

// A line of the text from `i` up to its break.
std::u16string LineAt(const std::u16string& text, size_t i)
{
    // An index equal to the text length gives an empty line, which happens after a break that ends
    // the text.
    size_t j = i;
    while (j < text.size() && !IsLineBreak(text[j]))
        ++j;
    return text.substr(i, j - i);
}

// The state of one run: the cursor, sizes and part of the text, and the
// decorations carried along the glyphs.
class TextRun {
public:
    TextRun(CKDrawContext& ctx, tagDVT2D origin, const CMxFont& font, const DimTextExtent& e,
            double widthRatio, const std::u16string& text)
        : ctx_(ctx), font_(font), extent_(e), origin_(origin), rho_(widthRatio)
    {
        // Anchors run down the columns: 1 to 3 start at the text point, 4 to 6 are centred on it,
        // 7 to 9 end at it; within a column the rows are foot, middle, head. Anchor 6 has column 1
        // and row 2, so M_ is minus half the width and R_ minus the whole height.
        anchor_ = std::clamp<int>(font.m_nAnchor, 1, 9);
        const int column = (anchor_ - 1) / 3;
        const int row = (anchor_ - 1) % 3;
        M_ = column == 0 ? 0.0 : (column == 1 ? -e.width / 2 : -e.width);
        R_ = row == 0 ? 0.0 : (row == 1 ? -e.totalHeight / 2 : -e.totalHeight);
        H0_ = font.m_dHeight;
        W0_ = font.m_dWidth;
        XInc0_ = font.m_dXInc;
        YInc0_ = font.m_dYInc;
        // Both ratios are percentages packed into one word: 0x3246 gives 0x46 = 70, so rD_ = 0.7,
        // and 0x32 = 50, so rS_ = 0.5.
        rD_ = (Options().RatioWord & 0xFF) / 100.0;
        rS_ = ((Options().RatioWord >> 8) & 0xFF) / 100.0;
        // The foot of the first line. With a total height of 7, nothing extra above, H0_ 3 and
        // YInc0_ 1 it is 4, and BreakLine takes off 4 to reach 0 for the second line. Base copies
        // it into y_, so it must be set before that call.
        lineBase_ = e.totalHeight - H0_ - e.extraAbove;
        w_ = W0_;
        Base();

        // Italic texts lean by 7.5 degrees; over- and underlines and boxes
        // lean with them.
        const double angle = (font.m_bFontFlags & 0x02) ? 1.4398966328953218 : kPi / 2;
        // Leaning counts only between about 44.9 and 135.1 degrees and more than one degree off
        // upright. The italic angle of 82.5 degrees passes, the upright one fails, and t_ is used
        // only when this is set, so the huge tangent of a right angle does no harm.
        slanted_ = angle >= 0.783652834145454 && angle <= 2.357939819444339 &&
                   std::fabs(angle - kPi / 2) > kPi / 180;
        t_ = std::tan(angle);
        // A "\r\n" pair counts once, through its "\r".
        int breaks = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == u'\uE084' || text[i] == u'\r')
                ++breaks;
        }
        // The mean height of a line without the spacing between lines: a total of 7 with one break
        // and spacing 1 gives (7 − 1) / 2 = 3. Only the slant shifts use it.
        lineHeight_ = (e.totalHeight - e.extraAbove - breaks * YInc0_) / (breaks + 1);
        // Lines anchored at their start already share u = 0, so only the centred and end columns
        // need a shift for each line.
        perLine_ = (font.m_bFontFlags & 0x08) && anchor_ >= 4;
    }

    // Feeds the text through one character at a time: breaks and marks change the state, all else
    // is drawn by Glyph. The calls after the loop draw the decorations still open at the end of
    // the text, so Walk is meant to run once per object.
    void Walk(const std::u16string& text)
    {
        if (perLine_)
            x_ += LineShift(LineAt(text, 0));
        char16_t previous = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (IsLineBreak(c)) {
                // Stepping over the "\n" first keeps the pair from breaking twice and lets LineAt
                // start on the next line's first character.
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                // BreakLine sets the cursor to 0, so the shift of the new line has to be added
                // after it.
                BreakLine();
                if (perLine_)
                    x_ += LineShift(LineAt(text, i + 1));
            } else if (IsMark(c)) {
                // The mark is handled before noSpacing_ is cleared, because EndX inside Mark still
                // needs to know whether the last glyph added a spacing.
                Mark(c);
                noSpacing_ = false;
            } else {
                Glyph(c, previous);
            }
            // Marks and breaks are remembered as well, so a digit after a mark does not count as
            // carrying on a number.
            previous = c;
        }
        CloseLines();
        FinishArc();
        FinishBox();
    }

private:
    // The page's y grows downwards, hence the minus signs. With reading direction (1, 0) and
    // anchor 1, the frame point (5, 2) lands at O.x + 5, O.y − 2.
    tagDVT2D Sheet(double u, double v) const
    {
        const tagDVT2D d = font_.m_vTextDir;
        return {origin_.x + d.x * (M_ + u) - d.y * (R_ + v),
                origin_.y - d.y * (M_ + u) - d.x * (R_ + v)};
    }

    // The room left in the text box by a shorter line, all of it for the end column, half for the
    // centred one: a line of 30 in a box of 40 moves by 10 or by 5. M_ has already placed the box
    // as a whole.
    double LineShift(const std::u16string& line) const
    {
        DimTextExtent le;
        MeasureDimText(static_cast<int>(line.size()), line, font_, DimFontFace(font_.m_nFontIndex),
                       Options().RatioWord, le, 1, Options().CharWidthOption, 1);
        const double spare = extent_.width - le.width;
        return anchor_ >= 7 ? spare : spare / 2;
    }

    // Back to full size at the foot of the current line. It leaves part_ and decimal_ alone, so
    // callers reset those themselves. W0_ follows the width class, so w_ comes back right for
    // narrow or wide characters.
    void Base()
    {
        h_ = H0_;
        w_ = W0_;
        xInc_ = XInc0_;
        yInc_ = YInc0_;
        y_ = lineBase_;
        s_ = 0.0;
    }
    // Sets sizes only; y_ stays with the caller. The upper part gets no line spacing. s_ grows as
    // the ratio shrinks: H0_ 236 at ratio 0.5 gives 18.5, and Bar and FinishArc raise their lines
    // by it.
    void Sizes(double ratio, bool upper)
    {
        h_ = ratio * H0_;
        w_ = ratio * W0_;
        xInc_ = ratio * XInc0_;
        yInc_ = upper ? 0.0 : ratio * YInc0_;
        s_ = H0_ * 37.0 / 236.0 * (1.0 - ratio);
    }
    // The sizes of the part in force.
    void PartSizes()
    {
        // Puts back the sizes a decimal point has changed. A reduced run keeps yInc_ as it stands,
        // and only the full-size branch also resets y_.
        if (part_ == Part::Reduced) {
            h_ = rD_ * H0_;
            w_ = rD_ * W0_;
            xInc_ = rD_ * XInc0_;
            s_ = H0_ * 37.0 / 236.0 * (1.0 - rD_);
        } else if (part_ != Part::None) {
            Sizes(rS_, part_ == Part::Upper);
        } else {
            Base();
        }
    }
    // The cursor normally stands one spacing past the last glyph; that spacing is taken off so
    // that a decoration stops at the glyph's edge.
    double EndX() const { return noSpacing_ ? x_ : x_ - xInc_; }
    bool InStack() const { return part_ == Part::Upper || part_ == Part::Superscript; }

    // Width class, decimal part and square cells before a glyph.
    void Prepare(char16_t c, char16_t previous)
    {
        // wide_ starts true, so W0_ is first taken as a full-width cell. With W0_ 4 a first "A"
        // halves it to 2, and the next full-width character doubles it back. W0_ is scaled along
        // with w_ so that later resets keep the class.
        const bool wide = IsFullWidthChar(c) != 0;
        if (wide != wide_) {
            const double f = wide ? 2.0 : 0.5;
            W0_ *= f;
            w_ *= f;
            wide_ = wide;
        }
        // Square cells: as wide as the full text height outside a part, scaled from W0_ inside
        // one. They end a run of decimals and skip the handling of points below.
        if (c == u'\u25A1' || c == u'\uE08D') {
            if (part_ == Part::None)
                w_ = H0_;
            else
                w_ = (part_ == Part::Reduced ? rD_ : rS_) * W0_;
            decimal_ = false;
            return;
        }
        // A point overwrites h_ with a width, which is why Glyph saves the height before calling
        // Prepare.
        if (c == u'.') {
            if (part_ == Part::None) {
                s_ = 37.0 * (h_ / 236.0) * 0.5;
                w_ = W0_ * 0.5;
            }
            h_ = w_;
        } else if (c == u'\uFF0E') {
            if (part_ == Part::Reduced || part_ == Part::Upper || part_ == Part::Lower) {
                s_ = 37.0 * (w_ / 236.0) * 0.5;
                w_ = h_ = W0_ * 0.5;
                // In the upper part yInc_ is 0, so the point sits half of H0_ above the foot of
                // the line.
                y_ = part_ == Part::Upper ? lineBase_ + (yInc_ + H0_) * 0.5 : lineBase_;
            } else {
                h_ = w_;
            }
        }
        // decimal_ is set by Glyph after a point. From there on the code only decides whether the
        // character still belongs to the number or the normal sizes return.
        if (!decimal_)
            return;
        if (!wide_) {
            // Inside a part the digits after a point keep the part's own size, so there is nothing
            // to restore.
            if (part_ != Part::None) {
                decimal_ = false;
            } else {
                // In "12.50mm" the 5 follows the point and the 0 follows a digit, so both stay
                // reduced; the first m fails the test and Base brings back the full size.
                const bool digitsGoOn =
                    IsDecimalPoint(c) || (IsDigit(c) && (IsDigit(previous) || previous == u'.'));
                if (!digitsGoOn || IsFullWidthChar(previous)) {
                    Base();
                    decimal_ = false;
                }
            }
        } else if (!IsDecimalPoint(c)) {
            PartSizes();
            decimal_ = false;
        }
    }

    // Draws one character in its own font and moves the cursor by its measured width. The order
    // matters: Prepare sets the sizes, AfterGlyph starts decorations at the glyph's left edge, and
    // only then does x_ advance.
    void Glyph(char16_t c, char16_t previous)
    {
        const double hBefore = h_;
        Prepare(c, previous);
        // The drawn height of a point comes from the height before Prepare: with 10 and rD_ 0.7 a
        // "." is drawn at 3.5, while the full-width stop keeps 10.
        double a = h_;
        if (c == u'.')
            a = rD_ * 0.5 * hBefore;
        else if (c == u'\uFF0E')
            a = hBefore;
        // Each glyph gets a copy of the font, since h_ can differ from one character to the next;
        // the width follows the height through rho_.
        CMxFont f = font_;
        f.m_dHeight = a;
        f.m_dWidth = a * rho_;
        const tagDVT2D at = ctx_.ToDeviceDouble(Sheet(x_, y_));
        const std::optional<LogFont> made = CreateDimTextFont(ctx_, f);
        ctx_.dc->textOut(RoundHalfAway(at.x), RoundHalfAway(at.y), std::u16string_view(&c, 1));
        if (made)
            ctx_.dc->selectFont(*made);
        DimTextExtent one;
        MeasureDimText(1, std::u16string(1, c), f, DimFontFace(f.m_nFontIndex), Options().RatioWord,
                       one, 1, Options().CharWidthOption, 1);
        // The measured width is corrected before it moves the cursor: an italic 13 becomes 10, and
        // a "." takes twice its measured width.
        double w = one.width;
        if (font_.m_bFontFlags & 0x02)
            w /= 1.3;
        if (c == u'.')
            w *= 2.0;
        w_ = w;
        // Must come before the cursor moves, or lines, arcs and boxes would begin behind their
        // first glyph.
        AfterGlyph();
        // U+E080 lies outside the range of marks, so it is drawn like a glyph but adds no spacing;
        // noSpacing_ tells EndX not to take one off.
        noSpacing_ = c == u'\uE080';
        x_ += (noSpacing_ || IsDecimalPoint(c)) ? w_ : w_ + xInc_;

        if ((c == u'\u25A1' || c == u'\uE08D') && part_ == Part::None)
            w_ = W0_;
        // Sizes for what follows the point. Outside a part narrow decimals shrink to rD_; inside
        // one only the height is put back, which Prepare had overwritten.
        if (IsDecimalPoint(c)) {
            if (!wide_) {
                if (part_ == Part::None) {
                    h_ = rD_ * H0_;
                    w_ = rD_ * W0_;
                    xInc_ = rD_ * XInc0_;
                    s_ = H0_ * 37.0 / 236.0 * (1.0 - rD_);
                } else {
                    h_ = rS_ * H0_;
                }
            } else if (part_ != Part::None) {
                PartSizes();
            }
            decimal_ = true;
        }
    }

    // Decorations waiting for a glyph start at it.
    void AfterGlyph()
    {
        // Starts waiting decorations at x_, still the left edge of the glyph just drawn. An
        // overline lies half a line spacing above the glyph's head: y_ 0, h_ 3 and yInc_ 1 give
        // 3.5, and an underline gives −0.5.
        if (line_ == LineState::OverPending) {
            line_ = LineState::Over;
            lineX_ = x_;
            lineH_ = y_ + h_ + yInc_ * 0.5;
        } else if (line_ == LineState::UnderPending && line2_ != LineState::UnderPending &&
                   line2_ != LineState::Under && line2_ != LineState::OverPending &&
                   line2_ != LineState::Over) {
            // Reached only while line2_ is None. As long as a second line is waiting or running,
            // the main underline stays pending.
            line_ = LineState::Under;
            lineX_ = x_;
            lineH_ = y_ - yInc_ * 0.5;
        }
        if (arcPending_) {
            arcPending_ = false;
            arcOn_ = true;
            arcStart_ = {x_, y_ + h_ + yInc_ * 0.1};
        }
        if (boxPending_) {
            boxPending_ = false;
            boxOn_ = true;
            boxStart_ = {x_, y_ - yInc_ * 0.1};
            // The low start value makes the first glyph's head win the comparison below, which
            // runs for this same glyph.
            boxTop_ = -1e300;
            boxLift_ = 0.0;
        }
        if (boxOn_) {
            // The box must clear its tallest glyph and largest lift, not just the last ones, so
            // both maxima are kept from glyph to glyph.
            boxTop_ = std::max(boxTop_, y_ + h_ + rS_ * yInc_);
            boxLift_ = std::max(boxLift_, s_);
        }
        // Done last, so that the test of line_ above still sees the second line as it was before
        // this glyph.
        if (line2_ == LineState::OverPending)
            line2_ = LineState::Over;
        else if (line2_ == LineState::UnderPending)
            line2_ = LineState::Under;
    }

    // The state machine of the marks. Most cases first ignore a mark whose state is already in
    // force, so a repeated mark does not restart a part or a line.
    void Mark(char16_t c)
    {
        switch (c) {
        case u'\uE082':
            if (part_ == Part::Upper)
                break;
            // A waiting underline gets its start here, because the second line set below keeps
            // AfterGlyph from starting it.
            if (line_ == LineState::UnderPending) {
                lineX_ = x_;
                lineH_ = lineBase_ - yInc_ * 0.5;
            }
            part_ = Part::Upper;
            Sizes(rS_, true);
            stackStart_ = x_;
            // Brings the small glyphs' heads level with full-size ones: with H0_ 10 and rS_ 0.5
            // they stand 5 above the foot and reach 10.
            y_ = lineBase_ + rS_ * H0_;
            upperEnd_ = 0.0;
            // Inside a stack an underline splits in two: line_ for the stack as a whole, line2_
            // directly under the upper part.
            if (line_ == LineState::UnderPending || line_ == LineState::Under)
                SecondLine(LineState::UnderPending, x_, y_);
            break;
        // Starts a lower part where the cursor stands, without going back under an upper one; a
        // running second underline takes over as the main one.
        case u'\uE083':
            if (part_ == Part::Lower)
                break;
            y_ = lineBase_;
            if (part_ != Part::Upper)
                upperEnd_ = 0.0;
            part_ = Part::Lower;
            Sizes(rS_, false);
            stackStart_ = x_;
            if (line2_ == LineState::Under) {
                line_ = LineState::Under;
                line2_ = LineState::None;
            }
            break;
        // Moves from the upper to the lower part of the same stack. The upper part's underline and
        // its end are taken from x_, so both must be done before the cursor goes back to
        // stackStart_.
        case u'\uE085':
            if (part_ != Part::Upper)
                break;
            part_ = Part::Lower;
            if (line2_ == LineState::UnderPending || line2_ == LineState::Under) {
                if (line2_ == LineState::UnderPending && line_ == LineState::UnderPending) {
                    lineX_ = stackStart_;
                } else if (line2_ == LineState::Under) {
                    Bar(line2X_, x_ - xInc_, line2H_, false);
                    // The main underline has to reach back at least to where the stack begins.
                    lineX_ = std::min(lineX_, stackStart_);
                }
                line2_ = LineState::None;
                line_ = LineState::Under;
            }
            if (line_ == LineState::OverPending || line_ == LineState::Over)
                SecondLine(LineState::OverPending, stackStart_, lineBase_ + h_ + yInc_ * 0.5);
            // An empty upper part leaves upperEnd_ at 0, which stands for no upper end.
            if (x_ > stackStart_)
                upperEnd_ = x_ - xInc_;
            y_ = lineBase_;
            x_ = stackStart_;
            break;
        case u'\uE090':
            if (part_ == Part::Superscript)
                break;
            if (line_ == LineState::UnderPending) {
                lineX_ = x_;
                lineH_ = lineBase_ - yInc_ * 0.25;
            }
            part_ = Part::Superscript;
            Sizes(rS_, false);
            stackStart_ = x_;
            // Raises the superscript by 0.375 of the height it lacks: H0_ 10 and rS_ 0.5 give
            // 1.875 above the foot.
            y_ = lineBase_ + (H0_ - rS_ * H0_) * 0.5 * 0.75;
            if (line_ == LineState::UnderPending || line_ == LineState::Under)
                SecondLine(LineState::UnderPending, x_, y_);
            break;
        // A reduced run starts only from full size. U+E088 ends nothing but such a run, whereas
        // U+E086 ends whichever part is in force.
        case u'\uE087':
            if (part_ != Part::None)
                break;
            part_ = Part::Reduced;
            h_ = rD_ * H0_;
            w_ = rD_ * W0_;
            xInc_ = rD_ * XInc0_;
            s_ = H0_ * 37.0 / 236.0 * (1.0 - rD_);
            y_ = lineBase_;
            break;
        case u'\uE088':
            if (part_ != Part::Reduced)
                break;
            [[fallthrough]];
        case u'\uE086': EndPart(); break;
        // An overline replaces an underline, so a running underline is drawn up to here first. The
        // lower of its starting height and the current one is used, so that it clears the glyphs
        // at both ends.
        case u'\uE089':
            if (line_ == LineState::OverPending || line_ == LineState::Over)
                break;
            if (line_ == LineState::Under && lineX_ < x_ - xInc_)
                Bar(lineX_, EndX(), std::min(lineH_, y_ - yInc_ * 0.5), false);
            if (line2_ == LineState::Under)
                Bar(line2X_, EndX(), line2H_, false);
            line_ = LineState::OverPending;
            line2_ = LineState::None;
            break;
        case u'\uE08A':
            if (line_ == LineState::UnderPending || line_ == LineState::Under)
                break;
            // The mirror case: an overline is drawn before the underline begins. Over a lower part
            // it runs to the end of the upper part if one is recorded, and its height is that of
            // the full size, not of the part.
            if (line_ == LineState::Over) {
                double end = EndX();
                if (part_ == Part::Lower && upperEnd_ > 0) {
                    end = upperEnd_;
                    upperEnd_ = 0.0;
                }
                Bar(lineX_, end, lineBase_ + H0_ + YInc0_ * 0.5, true);
            }
            line_ = LineState::UnderPending;
            if (line2_ == LineState::Over) {
                Bar(line2X_, EndX(), line2H_, true);
                line2_ = LineState::None;
            } else if (part_ == Part::Upper) {
                SecondLine(LineState::UnderPending, x_, y_);
                lineX_ = x_;
            }
            break;
        case u'\uE08C': {
            // Runs while line_ still holds its state, because the choice whether to draw the
            // second underline depends on it.
            DrawSecondLine();
            const double end = LineEnd();
            if (line_ == LineState::Over)
                Bar(lineX_, end, std::max(lineH_, y_ + h_ + yInc_ * 0.5), true);
            else if (line_ == LineState::Under)
                Bar(lineX_, end, std::min(lineH_, y_ - yInc_ * 0.5), false);
            line_ = LineState::None;
            line2_ = LineState::None;
            FinishArc();
            FinishBox();
            break;
        }
        // One option bit decides between two forms: a separate mark cell drawn at once, or an arc
        // that opens over the next glyph and is drawn by FinishArc.
        case u'\uE08E':
            if (UnitWord() & 0x80000000u)
                ArcMarkCell();
            else if (!arcOn_)
                arcPending_ = true;
            break;
        case u'\uE08F':
            if (!boxOn_)
                boxPending_ = true;
            break;
        default: break;
        }
    }

    // Only records the line. It is drawn when the part, the line of text or the decoration ends.
    void SecondLine(LineState state, double x, double height)
    {
        line2_ = state;
        line2X_ = x;
        line2H_ = height;
    }

    // The end of a line: a spacing short of the cursor, or the end of the
    // upper part of a stack when that reaches further.
    double LineEnd() const
    {
        double end = EndX();
        // With an upper part ending at 8 and a lower one at 4, the line runs to 8, the full width
        // of the stack.
        if (part_ == Part::Lower && upperEnd_ > end)
            end = upperEnd_;
        return end;
    }

    // In an upper part or superscript under a running main underline the second one is left out;
    // both callers draw the main one right after. line2_ is not cleared here, the callers do that.
    void DrawSecondLine()
    {
        if (line2_ == LineState::Over)
            Bar(line2X_, LineEnd(), line2H_, true);
        else if (line2_ == LineState::Under && !(InStack() && line_ == LineState::Under))
            Bar(line2X_, LineEnd(), line2H_, false);
    }

    // Closes a stack or reduced run and puts the cursor behind its wider part. Second lines are
    // settled first, while part_ and upperEnd_ still describe the stack.
    void EndPart()
    {
        if (line2_ == LineState::Over) {
            Bar(line2X_, LineEnd(), line2H_, true);
            line2_ = LineState::None;
        } else if (line2_ == LineState::Under) {
            line_ = LineState::Under;
            line2_ = LineState::None;
        }
        // Trades the part's spacing for a full one: x_ 6 with xInc_ 0.5, upperEnd_ 8 and XInc0_ 1
        // gives max(5.5, 8) + 1 = 9. Base overwrites xInc_, so it has to follow.
        x_ = std::max(x_ - xInc_, upperEnd_) + XInc0_;
        Base();
        upperEnd_ = 0.0;
        part_ = Part::None;
    }

    // Lines in progress end with the line and wait for the next glyph.
    void CloseLines()
    {
        const double end = std::max(x_ - xInc_, upperEnd_);
        DrawSecondLine();
        line2_ = LineState::None;
        if (line_ == LineState::Over) {
            // The higher of the starting and the present height is taken, so an overline begun
            // over a small glyph still clears a taller one at the end.
            Bar(lineX_, end, std::max(lineH_, y_ + h_ + yInc_ * 0.5), true);
            line_ = LineState::OverPending;
        } else if (line_ == LineState::Under) {
            Bar(lineX_, end, std::min(lineH_, y_ - yInc_ * 0.5), false);
            line_ = LineState::UnderPending;
        }
    }

    // Decorations are closed with the old cursor and sizes before these are reset. Over- and
    // underlines go on in the next line, an arc or box does not, and a part ends with its line.
    void BreakLine()
    {
        CloseLines();
        FinishArc();
        FinishBox();
        x_ = 0.0;
        part_ = Part::None;
        stackStart_ = upperEnd_ = 0.0;
        // Must precede Base, which copies the new foot into y_.
        lineBase_ -= YInc0_ + H0_;
        Base();
    }

    // The slant shift of an over- or underline's ends.
    double BarShift(bool over) const
    {
        // How far a line moves along the text to follow the lean. With a line height of 3 and t
        // about 7.6, l / t is 0.39: an overline moves by 1, 1.5 or 2 times that for the start,
        // centred and end columns, an underline by 0, 0.5 or 1 times. In each column the two
        // differ by exactly l / t.
        if (!slanted_)
            return 0.0;
        const double l = lineHeight_, t = t_;
        const int column = (anchor_ - 1) / 3;
        if (over) {
            if (column == 0)
                return l / t;
            if (column == 1)
                return t > 1e-6 ? l / t * 1.5 : l / t * 0.5;
            return t >= 1e-6 ? l / std::fabs(t) * 2.0 : 0.0;
        }
        if (column == 1)
            return t <= 1e-6 ? std::fabs(l / t * 0.5) : l / t * 0.5;
        return column == 2 ? l / std::fabs(t) : 0.0;
    }

    // Adds the lift s_ itself, so callers pass heights without it. The s_ in force when the line
    // is drawn counts, not the one at its start.
    void Bar(double x0, double x1, double height, bool over) const
    {
        const double shift = BarShift(over);
        ctx_.DrawLine(Sheet(x0 + shift, height + s_), Sheet(x1 + shift, height + s_));
    }

    void FinishBox()
    {
        // A box that was asked for but met no glyph is dropped.
        if (!boxOn_) {
            boxPending_ = false;
            return;
        }
        const double end = EndX();
        const double top = std::max(y_ + h_ + yInc_ * 0.1, boxTop_) + boxLift_;
        double m = 0.0, o = 0.0;
        // m is the shift at the foot and o the one at the head, with the same factors for each
        // column as the lines have.
        if (slanted_) {
            const double l = lineHeight_, t = t_;
            m = l / std::fabs(t);
            o = l / t;
            const int column = (anchor_ - 1) / 3;
            if (column == 1) {
                o = t > 1e-6 ? o * 1.5 : o * 0.5;
                m = t <= 1e-6 ? std::fabs(l / t * 0.5) : l / t * 0.5;
            } else if (column == 2) {
                o = t < 1e-6 ? 0.0 : 2.0 * l / std::fabs(t);
            } else {
                m = 0.0;
            }
        }
        // The box stays a rectangle in the text's frame. Its left side takes the smaller shift and
        // its right side the larger: for the start column m is 0, so only the right side moves, by
        // l / t.
        const double u0 = boxStart_.x + std::min(m, o), u1 = end + std::max(m, o);
        const tagDVT2D pts[5] = {Sheet(u0, boxStart_.y), Sheet(u1, boxStart_.y), Sheet(u1, top),
                                 Sheet(u0, top), Sheet(u0, boxStart_.y)};
        ctx_.DrawPolylineCtx(5, pts);
        boxOn_ = boxPending_ = false;
    }

    // The circular arc over the chord, its apex 0.1·H0 above the chord's
    // middle, the shorter way round.
    void FinishArc()
    {
        if (!arcOn_) {
            arcPending_ = false;
            return;
        }
        arcOn_ = arcPending_ = false;
        // The chord lies at the higher of the heights at its first and last glyph, and s_ both
        // lifts it and draws its ends in.
        const double chordV = std::max(arcStart_.y, y_ + h_ + yInc_ * 0.1) + s_;
        const double u0 = arcStart_.x + s_, u1 = EndX() - s_;
        const double half = (u1 - u0) / 2.0, k = 0.1 * H0_;
        CKDrawContext::ArcRecord arc;
        // Also keeps a zero k out of the division for the radius below.
        if (std::fabs(half) < 1e-6 || k <= 0.0) {
            // Nothing visible: a point-sized arc.
            arc.start = Sheet(u0, chordV);
            arc.end = Sheet(u1, chordV);
            ctx_.DrawArcCtx(arc);
            return;
        }
        // The radius from half the chord and the rise: half 3 and k 1 give (9 + 1) / 2 = 5, so the
        // centre lies 4 below the chord.
        const double r = (half * half + k * k) / (2.0 * k);
        const tagDVT2D centre = Sheet(u0 + half, chordV + k - r);
        tagDVT2D a = Sheet(u0, chordV), b = Sheet(u1, chordV);
        // The angle from a to b, brought into 0 to 2π. Above π the other way round is shorter, so
        // the ends are swapped rather than the direction.
        double sweep =
            std::atan2(b.y - centre.y, b.x - centre.x) - std::atan2(a.y - centre.y, a.x - centre.x);
        while (sweep < 0)
            sweep += 2.0 * kPi;
        if (sweep > kPi)
            std::swap(a, b);
        arc.centre = centre;
        arc.radius = r;
        arc.start = a;
        arc.end = b;
        arc.direction = 0;
        ctx_.DrawArcCtx(arc);
    }

    // The arc-length mark in a cell as wide as "國": half an ellipse over
    // the cell's middle, the half towards the head of the text.
    void ArcMarkCell()
    {
        // Runs the same preparation as a glyph, so the mark switches to the full-width class and
        // ends a run of decimals.
        Prepare(kArcMarkCell, 0);
        double w = w_;
        // The exact comparison holds at full size because Base copies the font's height unchanged.
        // There the cell is measured without the italic flag; at other sizes the prepared width
        // serves.
        if (h_ == font_.m_dHeight) {
            CMxFont f = font_;
            f.m_bFontFlags &= static_cast<uint8_t>(~0x02);
            DimTextExtent cell;
            MeasureDimText(1, std::u16string(1, kArcMarkCell), f, DimFontFace(f.m_nFontIndex),
                           Options().RatioWord, cell, 1, Options().CharWidthOption, 0);
            w = cell.width;
        }
        const double cu = x_ + w / 2, cv = y_ + h_ / 2;
        CKDrawContext::EllipticArcRecord e;
        e.centre = Sheet(cu, cv);
        // The half ellipse fills 0.8 of the cell: with w 10 it runs from 4 right of the middle to
        // 4 left of it, turned with the reading direction.
        e.start = Sheet(cu + 0.4 * w, cv);
        e.end = Sheet(cu - 0.4 * w, cv);
        e.a = 0.4 * w;
        e.b = 0.4 * h_;
        e.rot = std::atan2(font_.m_vTextDir.y, font_.m_vTextDir.x);
        e.direction = 1;
        ctx_.DrawEllipticArcCtx(e);
        w_ = w;
        // As in Glyph, waiting decorations start at the cell's left edge before the cursor moves,
        // so the mark can be the first thing under a line or in a box.
        AfterGlyph();
        x_ += w_ + xInc_;
    }

    CKDrawContext& ctx_;
    CMxFont font_;
    DimTextExtent extent_;
    tagDVT2D origin_;
    double rho_;
    int anchor_ = 1;
    double M_ = 0.0, R_ = 0.0;
    // Full-size values that the parts scale from. W0_ is the one that changes during the walk,
    // with the width class.
    double H0_ = 0.0, W0_ = 0.0, XInc0_ = 0.0, YInc0_ = 0.0, rD_ = 1.0, rS_ = 0.5;
    // Values in force for the next glyph; s_ is the extra lift of lines and arcs over reduced
    // text.
    double h_ = 0.0, w_ = 0.0, xInc_ = 0.0, yInc_ = 0.0, s_ = 0.0;
    // Frame coordinates: y_ is the foot of the current glyph, lineBase_ that of the line,
    // stackStart_ the left edge of a stack, and upperEnd_ the end of its upper part, 0 when there
    // is none.
    double x_ = 0.0, y_ = 0.0, lineBase_ = 0.0, stackStart_ = 0.0, upperEnd_ = 0.0;
    Part part_ = Part::None;
    bool wide_ = true, decimal_ = false, noSpacing_ = false, perLine_ = false;
    bool slanted_ = false;
    double t_ = 0.0, lineHeight_ = 0.0;
    // line_ is the main over- or underline, line2_ the additional one inside a stack; the
    // positions below mean something only while the matching state is not None.
    LineState line_ = LineState::None, line2_ = LineState::None;
    double lineX_ = 0.0, lineH_ = 0.0, line2X_ = 0.0, line2H_ = 0.0;
    bool arcPending_ = false, arcOn_ = false;
    tagDVT2D arcStart_;
    bool boxPending_ = false, boxOn_ = false;
    tagDVT2D boxStart_;
    double boxTop_ = 0.0, boxLift_ = 0.0;
};

} // namespace

// One run of text at the base point plus the record's offset.
void DrawDimTextRun(const CKRVDim& dim, CKDrawContext& ctx, tagDVT2D base,
                    const std::u16string& text, const CMxFont& font)
{
    // The flag is cleared in a copy, so the caller's font keeps it.
    CMxFont l = font;
    l.m_bFontFlags &= static_cast<uint8_t>(~0x10);
    DimTextExtent e;
    const double cells = MeasureDimText(
        static_cast<int>(text.size()), text, l, DimFontFace(l.m_nFontIndex), Options().RatioWord, e,
        1, Options().CharWidthOption, (UnitWord() & 0x80000000u) ? 0 : 1);
    if (cells <= 0 || !ctx.dc)
        return;
    // Width over height of a character, used only when the option asks for it and the height is
    // positive: width 7 at height 10 gives 0.7, so a glyph reduced to 5 is 3.5 wide.
    double rho = 1.0;
    if (Options().CharWidthOption && l.m_dHeight > 0)
        rho = l.m_dWidth / l.m_dHeight;
    // m_dExtra2 is the x offset and m_dExtra1 the y offset; code that fills the record has to keep
    // to this order.
    const tagDVT2D origin = base + tagDVT2D{l.m_dExtra2, l.m_dExtra1};
    tagDVT2D corners[4];
    ComputeDimTextBoxUpright(corners, origin, l.m_vTextRot, e, l.m_nAnchor);

    const bool printing = ctx.IsPrinting();
    bool frame = (dim.drawFlags & 0x7) == 0x1;
    // A printout skips both the test against the visible region and the frames for small text, so
    // only drawFlags can turn its text into a frame.
    if (!printing) {
        DcRect clip;
        ctx.dc->clipBox(clip);
        clip = clip.inflated(1, 1);
        // The clip box taken back from device to drawing units, after a margin of one device unit
        // so that text at the very edge is not dropped.
        const DBox view{
            (clip.left - ctx.page.left) / ctx.scaleX, (clip.top - ctx.page.top) / ctx.scaleY,
            (clip.right - ctx.page.left) / ctx.scaleX, (clip.bottom - ctx.page.top) / ctx.scaleY};
        DBox box;
        CalcPointsBox(4, corners, box);
        // A negative scale would swap the edges, so they are put in order before the comparison.
        const DBox v{std::min(view.minX, view.maxX), std::min(view.minY, view.maxY),
                     std::max(view.minX, view.maxX), std::max(view.minY, view.maxY)};
        if (!(box.minX < v.maxX && box.maxX > v.minX && box.minY < v.maxY && box.maxY > v.minY))
            return;
        if (!frame) {
            // One bit forces frames, another forces glyphs at any size. With neither, text under 6
            // device units becomes a frame: a height of 2.5 is framed at scale 2 (5 units) and
            // written at scale 3 (7.5 units).
            if (UnitWord() & 0x04000000u)
                frame = true;
            else if (!(UnitWord() & 0x02000000u))
                frame = l.m_dHeight * ctx.scaleX < 6.0;
        }
    }
    if (frame) {
        const tagDVT2D outline[5] = {corners[0], corners[1], corners[2], corners[3], corners[0]};
        ctx.DrawPolylineCtx(5, outline);
        return;
    }
    TextRun(ctx, origin, l, e, rho, text).Walk(text);
}

// Sets up the pen, draws the sub-elements and then the text. With a ghost active, only the
// transformed bounding box is drawn.
int CKRVDim::Draw(CKDrawContext& ctx)
{
    if (ctx.SkipsEntities() || !ctx.dc)
        return 1;
    DeviceContext& dc = *ctx.dc;
    // Drawn with a caller's pen (feedback drawing): pen, colour and mix
    // mode stay the caller's.
    const bool ownPen = !ctx.externalPen && !externalPen;
    if (ownPen) {
        const Color c = GetDrawColor(ctx);
        if (c != ctx.PenState.color)
            SelectPenColor(ctx, c);
    }
    if (ctx.GhostDrawState.active) {
        DBox box;
        GetBoundingBox(box);
        tagDVT2D pts[5] = {{box.minX, box.minY},
                           {box.maxX, box.minY},
                           {box.maxX, box.maxY},
                           {box.minX, box.maxY},
                           {box.minX, box.minY}};
        // The corners are transformed one by one, so a turned ghost shows a turned box; the fifth
        // point repeats the first and closes it.
        for (tagDVT2D& p : pts)
            p = GhostTransform(ctx, p);
        DcPoint device[5];
        ctx.DrawingToLogical(5, pts, device);
        const Rop2 previous = dc.setRop2(static_cast<Rop2>(ctx.GhostDrawState.rop2));
        dc.polyline(device);
        dc.setRop2(previous);
        return 1;
    }
    if (!externalPen)
        SelectPenWidth(ctx, PenWidthOfClass(m_nLineWidth, ctx.scaleX));
    DrawSubElements(ctx);
    if (IsPartDrawable(ctx, 2))
        DrawText(ctx);
    // An unselected dimension hands the default colour back, so that the next entity does not
    // inherit its own.
    if (!IsSelected() && ownPen) {
        const Color d = DefaultPenColor();
        if (d != ctx.PenState.color)
            SelectPenColor(ctx, d);
    }
    return 1;
}

int CKRVDim::DrawSubElements(CKDrawContext& ctx)
{
    // The list is built on first use, through GetExtent. It can still be null afterwards, as
    // BuildSubElements returns null when it has no elements, and that counts as drawn; only a
    // missing document gives 0.
    if (!m_pSubEnts) {
        // A drawing has no group at hand: the active document answers.
        const std::optional<DimDocument> doc = DimDocumentOf(nullptr);
        if (!doc)
            return 0;
        GetExtent(nullptr, doc->root);
    }
    if (!m_pSubEnts)
        return 1;
    for (int i = 0; i < m_pSubEnts->Count(); ++i)
        m_pSubEnts->At(i)->Draw(ctx);
    return 1;
}

int CKRVDim::DrawText(CKDrawContext& ctx)
{
    const std::optional<DimDocument> doc = DimDocumentOf(nullptr);
    if (!doc)
        return 0;
    if (!m_pSubEnts)
        GetExtent(nullptr, doc->root);
    // Without a main text the alternate-unit text at the end is not drawn either.
    if (m_strText.empty())
        return 1;
    std::u16string text;
    BuildDisplayText(doc->root, &text);
    const tagDVT2D* anchorPoint = GetTextPoint();
    if (text.empty() || !anchorPoint)
        return 1;
    const tagDVT2D p = *anchorPoint;
    // The font part of the dimension is copied, so the changes of rotation, offset and anchor
    // below stay out of the entity.
    CMxFont f = *this;
    const double dx = m_vTextDir.x, dy = m_vTextDir.y;
    if ((m_nDimStyle == 16 || m_nDimStyle == 23) && (m_nTextPos == 2 || m_nTextPos == 3))
        f.m_vTextRot = {dx, -dy};
    if ((m_nDimStyle == 3 || m_nDimStyle == 4) && f.m_vTextRot.x < 1e-6)
        f.m_vTextRot.y = -dy;

    if (IsTextStackedByLines()) {
        DimTextExtent all;
        MeasureDimTextExtent(static_cast<int>(text.size()), text, f, all);
        // The share of the missing width by which a shorter line is shifted. With a reading
        // direction of (1, 0), a widest line of 40 and a line of 30, the x offset changes by −5 at
        // 0.5, by 0 at 0 and by −10 at 1.
        double k = 0.5;
        tagDVT2D leader;
        if (GetTextDirection(leader))
            k = (std::fabs(leader.x - dx) < 1e-6 && std::fabs(leader.y - dy) < 1e-6) ? 0.0 : 1.0;
        // For horizontal text, line height 3, spacing 1 and no offset of its own, anchor 6 puts
        // the lines at y offsets 3, −1 and −5; the other anchors put them at 0, −4 and −8.
        const bool six = m_nAnchor == 6;
        double sx = six ? dx : -dx, sy = six ? -dy : dy;
        const double g = std::sqrt(m_dExtra1 * m_dExtra1 + m_dExtra2 * m_dExtra2);
        // Each line is measured and drawn whole, however long it is.
        const std::vector<std::u16string> lines = SplitDimTextLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            DimTextExtent le;
            MeasureDimTextExtent(static_cast<int>(lines[i].size()), lines[i], f, le);
            double step;
            if (i == 0)
                step = six ? le.totalHeight : 0.0;
            else if (six && i == 1)
                step = m_dYInc;
            else
                step = le.totalHeight + m_dYInc;
            if (m_nTextPos == 0 && ((six && i == 0) || (!six && i == 1)))
                step += 2 * g;
            if (lines.size() == 1)
                step = 0.0;
            const double kk = -(all.width - le.width) * k;
            // The step is kept and adds up from line to line, while the shift for the line's width
            // is taken back after the line is drawn.
            f.m_dExtra2 += sy * step + dx * kk;
            f.m_dExtra1 += sx * step + dy * kk;
            DrawDimTextRun(*this, ctx, p, lines[i], f);
            f.m_dExtra2 -= dx * kk;
            f.m_dExtra1 -= dy * kk;
            // Undoes the first line's step and turns the direction round, so the remaining lines
            // go to the other side of the text point.
            if (i == 0 && six) {
                f.m_dExtra2 -= sy * step;
                f.m_dExtra1 -= sx * step;
                sx = -sx;
                sy = -sy;
            }
        }
    } else {
        DrawDimTextRun(*this, ctx, p, text, f);
    }

    // Takes back the rotation that some styles changed above, so the second text is drawn with the
    // record's own.
    f.m_vTextRot = m_vTextRot;
    tagDVT2D second;
    int code = 0;
    std::u16string alt;
    // The order of the tests matters: the alternate text is built only when there is an anchor for
    // it.
    if (GetSecondTextAnchor(doc->root, second, code) && BuildAltUnitText(doc->root, &alt) > 0 &&
        !alt.empty()) {
        f.m_nAnchor = static_cast<uint8_t>(code);
        // The second anchor is already the complete position, so offsets left over from the main
        // text must not be added.
        f.m_dExtra1 = f.m_dExtra2 = 0.0;
        DrawDimTextRun(*this, ctx, second, alt, f);
    }
    return 1;
}

// Draws the text as frames with the rubber-band pen, then brings the extent up to date. The extent
// part also runs without a device context.
void CKRVDim::DrawXor(CKDrawContext& ctx, const Pen& rubberBandPen)
{
    if (ctx.dc) {
        DeviceContext& dc = *ctx.dc;
        const int32_t savedFlags = drawFlags, savedExternal = externalPen;
        drawFlags |= 0x5;
        externalPen = 1;
        const Pen previousPen = dc.selectPen(rubberBandPen);
        // With this mix mode a second identical drawing takes the first one off the screen again.
        const Rop2 previousRop = dc.setRop2(Rop2::NotXorPen);
        fontMade = 0;
        dc.selectFont(LogFont::systemFixed());

        // Frames only for this one drawing; afterwards exactly one display
        // mode is set again.
        OptionValues& o = Options();
        const uint32_t mode = (o.DimSettingsFlags & 0x04000000u)   ? 0x04000000u
                              : (o.DimSettingsFlags & 0x02000000u) ? 0x02000000u
                                                                   : 0x01000000u;
        // Has to enclose DrawText, since DrawDimTextRun reads these bits when it chooses between
        // frame and glyphs.
        o.DimSettingsFlags = (o.DimSettingsFlags & ~0x07000000u) | 0x04000000u;
        DrawText(ctx);
        o.DimSettingsFlags = (o.DimSettingsFlags & ~0x07000000u) | mode;

        if (fontMade) {
            dc.selectFont(LogFont::systemFixed());
            fontMade = 0;
        }
        dc.selectPen(previousPen);
        dc.setRop2(previousRop);
        externalPen = savedExternal;
        // Only the two bits set above are put back; changes to other bits of drawFlags made while
        // drawing survive.
        drawFlags = (drawFlags & ~0x5) | (savedFlags & 0x5);
    }

    // The box around the text frames is gathered before GetExtent is called and then merged into
    // m_rcExtent, so the extent covers the frames as they stood before that call.
    DBox frames = DBox::Empty();
    ExtendBoxByPoints(frames, 4, m_ptTextBox);
    if (m_bHasTextBox2)
        ExtendBoxByPoints(frames, 4, m_ptTextBox2);
    if (const std::optional<DimDocument> doc = DimDocumentOf(nullptr))
        GetExtent(nullptr, doc->root);
    m_rcExtent.minX = std::min(m_rcExtent.minX, frames.minX);
    m_rcExtent.minY = std::min(m_rcExtent.minY, frames.minY);
    m_rcExtent.maxX = std::max(m_rcExtent.maxX, frames.maxX);
    m_rcExtent.maxY = std::max(m_rcExtent.maxY, frames.maxY);
    // For these text positions the text box becomes the upright rectangle around all the frames,
    // including the second text's if there is one, with its corners running from the minimum point
    // along x first.
    if (m_nTextPos == 2 || m_nTextPos == 3) {
        m_ptTextBox[0] = {frames.minX, frames.minY};
        m_ptTextBox[1] = {frames.maxX, frames.minY};
        m_ptTextBox[2] = {frames.maxX, frames.maxY};
        m_ptTextBox[3] = {frames.minX, frames.maxY};
    }
}
