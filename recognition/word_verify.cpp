// The dictionary check of recognised strings: every word is looked up,
// replaced silently when it is very similar to a dictionary word, and
// otherwise offered to the user with a frame drawn around it.
#include "recognition/text_convert.h"
#include "recognition/word_dictionary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Longest answer the user can give for one word, in bytes, and also the longest word written to
// the output; the callback's buffer has one byte more for the terminating zero.
constexpr int32_t kWordResultBytes = 80;

struct WordFrame {
    std::vector<TextPoint> points;
    int32_t centreX, centreY, scale;
};

// The frame 8 pixels outside the word's character boxes, and the scale and
// centre the draw functions show it at.
WordFrame frameOf(const std::vector<TextBox>& boxes, double height, size_t length)
{
    WordFrame f;
    // Up to 10 characters the scale depends on the height alone, beyond that it grows with the
    // length: height 20 gives 24 for 5 characters and 40 for 18.
    f.scale = length <= 10 ? static_cast<int32_t>(height * 1.2)
                           : static_cast<int32_t>(height * double(length) / 9);
    f.centreX = static_cast<int32_t>((boxes.front()[0] + boxes.back()[1]) / 2);
    f.centreY = static_cast<int32_t>((boxes.front()[2] + boxes.back()[3]) / 2);
    double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
    // Both x values and both y values enter each comparison, so a box whose sides are stored in
    // reverse order still widens the frame correctly.
    for (const TextBox& b : boxes) {
        left = std::min({left, b[0], b[1]});
        right = std::max({right, b[0], b[1]});
        top = std::min({top, b[2], b[3]});
        bottom = std::max({bottom, b[2], b[3]});
    }
    const auto l = static_cast<int64_t>(left) - 8, r = static_cast<int64_t>(right) + 8;
    const auto t = static_cast<int64_t>(top) - 8, b = static_cast<int64_t>(bottom) + 8;
    // Each side is two pixels thick. With left 10 and right 30, l is 2 and r is 38: the horizontal
    // strokes run from 4 to 35, the vertical ones stand at 3, 4, 36 and 37.
    for (int64_t x = l + 2; x <= r - 3; ++x)
        for (int64_t y : {t, t + 1, b, b - 1})
            f.points.push_back({double(x), double(y)});
    for (int64_t y = t; y <= b - 1; ++y)
        for (int64_t x : {l + 1, l + 2, r - 2, r - 1})
            f.points.push_back({double(x), double(y)});
    return f;
}

// Sets the frame for the draw functions during one scope and clears it on every way out, an
// exception included. It passes a pointer to the frame's own points, so the frame must outlive it;
// a copy would clear them too early, hence no copying.
struct CurrentFrame {
    explicit CurrentFrame(const WordFrame& f)
    {
        TextSetCurrentPoints(&f.points, f.centreX, f.centreY, f.scale);
    }
    ~CurrentFrame() { TextSetCurrentPoints(nullptr, 0, 0, 1); }
    CurrentFrame(const CurrentFrame&) = delete;
    CurrentFrame& operator=(const CurrentFrame&) = delete;
};

// Asks the user about one word; the answer, and the word kept in `kept`.
int32_t TextAskWord(TextWordVerifyFunction verify, const std::string& word, const WordMatch& match,
                    const std::string& proposal, const std::vector<TextBox>& boxes, double height,
                    int32_t orientation, std::string& kept, int32_t& train)
{
    const WordFrame frame = frameOf(boxes, height, word.size());
    char result[kWordResultBytes + 1] = {};
    // The proposal is the preset answer. strncpy adds no zero after 80 copied bytes, but the
    // zeroed extra byte ends the string.
    std::strncpy(result, proposal.c_str(), kWordResultBytes);
    double turned = orientation;
    int32_t answer;
    {
        const CurrentFrame current(frame);
        answer =
            verify(word.c_str(), match.word.c_str(), proposal.c_str(), result, kWordResultBytes,
                   &turned, match.similarity, TextDrawContext, TextDrawShape, &train);
    }
    // The callback may have filled all the bytes, so the end is set again before the buffer is
    // read as a string.
    result[kWordResultBytes] = 0;
    kept = result;
    return answer;
}

} // namespace

// Rewrites the strings in place, word by word, keeping the spaces between words. False means the
// user stopped the check.
bool TextVerifyWords(TextPass& pass, int32_t orientation, TextWordVerifyFunction verify,
                     int32_t wordhighsim, int32_t wordlowsim)
{
    const bool training = !WordTrainingName().empty();
    for (size_t i = 0; i < pass.strings.size(); ++i) {
        const std::string& text = pass.strings[i];
        // Characters and boxes share one index, so a string with a different number of boxes is
        // left as it is.
        if ((text.size() <= 1 && text != "?") || pass.boxes[i].size() != text.size())
            continue;
        const std::vector<TextBox>& boxes = pass.boxes[i];
        std::string out;
        size_t at = 0;
        while (at < text.size()) {
            if (text[at] == ' ') {
                out.push_back(' ');
                ++at;
                continue;
            }
            const size_t end = std::min(text.find(' ', at), text.size());
            const std::string word = text.substr(at, end - at);
            const std::vector<TextBox> wordBoxes(boxes.begin() + long(at),
                                                 boxes.begin() + long(end));
            at = end;
            const WordMatch match = WordLookup(word);
            const std::string proposal =
                match.similarity >= wordlowsim && !match.word.empty() ? match.word : word;
            std::string kept = proposal;
            int32_t train = training ? 1 : 0;
            // With limits 50 and 90, similarity 95 replaces the word silently, 70 asks with the
            // dictionary word proposed, and 30 asks with the recognised word. Without a callback
            // the proposal is taken unasked.
            if (match.similarity <= wordhighsim && verify) {
                const int32_t answer = TextAskWord(verify, word, match, proposal, wordBoxes,
                                                   pass.heights[i], orientation, kept, train);
                if (answer == 0) {
                    // Zero stops everything: this string and all later ones are emptied, while
                    // earlier strings keep their checked text.
                    for (size_t k = i; k < pass.strings.size(); ++k)
                        pass.strings[k].clear();
                    return false;
                }
                if (answer < 0) {
                    out.clear();
                    continue;
                }
            }
            // An unasked word still equals its proposal, so only a word the user changed is
            // learned.
            if (train && kept != proposal)
                WordLearn(kept);
            out += kept.substr(0, kWordResultBytes);
        }
        pass.strings[i] = std::move(out);
    }
    return true;
}
