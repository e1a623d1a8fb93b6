// Character recognition of a selection: the black components of a picture
// become characters, the characters strings, one set of strings for each
// search orientation of the classifier.
//
//   TextConvert           the whole recognition of a picture
//   TextTraceComponents   8-connected black components, tile by tile
//   TextClassify          a label, confidence, orientation and size each;
//                         small marks on a line by their shape (text_marks.h)
//   TextMeasureResults    each character's anchor and box
//   TextBuildStrings      rows, strings and spaces of one orientation
//   TextOrderResults      its order of the characters: rows, then left to
//                         right within rows
//   TextVerifyWords       dictionary check of the strings (word_verify.cpp)
//   RotatePointAbout      turns a point about a centre on a page whose y
//                         axis points down
//   TextDrawContext       the pictures around the current point set
//   TextDrawShape         the current point set
//   TextSetDrawImages     the pictures TextDrawContext shows
//
// Tracing reads the picture and never changes it: it marks what it took in
// a bit map of its own, scanning the tile directory so that white tiles
// are passed over whole and zero rows of a tile cost one word test.
//
// Strings: the characters of one orientation are turned into that
// orientation's frame, ordered into rows and, within a row, left to right;
// a character joins the string of the one before when the gap is at most
// `maxSpaces` space units and it is aligned (vertical overlap of at least
// `char_alignment` percent of each height) with the characters before it
// that it overlaps. The space unit is `spacesize` character sizes, averaged
// with the previous gap, and widened 1.9 times next to a narrow character.
// Characters that overlap their predecessor get no space (never a negative
// count).
//
// Ordering is defined by neighbour swaps repeated until nothing moves
// (TextOrderResults); it reaches their order without making them: rows
// by insertion into a balanced tree, rows that no other row overlaps
// apart, and within a row only the characters that can still move.
//
// Single-threaded and not re-entrant: the current point set and the draw
// images are module state. Verify functions run modal dialogs inside.
#pragma once

#include "recognition/icr_classifier.h"
#include "recognition/text_component.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TPicture;

// Result callback: (count, strings, heights, positions as x, y pairs,
// orientation in degrees, 1 on the first call).
using TextResultCallback = int32_t (*)(int32_t count, char** strings, double* heights,
                                       double* positions, int32_t orientation, int32_t first);
// Word verify function: (recognised word, most similar dictionary word,
// proposal, result buffer, its size 80, orientation, similarity, draw the
// surroundings, draw the frame, train flag): 0 cancels, negative ignores,
// positive accepts the result buffer's word.
using TextWordVerifyFunction = int32_t (*)(const char* recognised, const char* dictionaryWord,
                                           const char* proposal, char* result, int32_t resultSize,
                                           double* orientation, int32_t similarity,
                                           IcrDrawFunction context, IcrDrawFunction frame,
                                           int32_t* train);

struct TextConvertFields {
    double char_alignment = 0;
    double spacesize = 1;
    double recogthresh = -1;
    const char* const* ambiguous = nullptr;
    int32_t numAmbiguous = 0;
    TextResultCallback callback = nullptr;
    int32_t icrflag = 0;
    int32_t maxSpaces = 1;
    int32_t minCharSize = 0;
    int32_t maxCharSize = 1000;
    IcrVerifyFunction ptrVerifyFunction = nullptr;
    int32_t wordflag = 0;
    int32_t wordlowsim = 0;
    int32_t wordhighsim = 100;
    TextWordVerifyFunction ptrWordVerifyFunction = nullptr;
    int32_t touchflag = 0;
};

struct TextResult {
    char label[ICR_LABEL_BYTES] = {};
    int32_t confidence = 0;
    int32_t orientation = 0;
    int32_t size = 0;
    int32_t height = 0;
    double anchorX = 0, anchorY = 0;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    // A small mark (text_marks.h): the result whose line it sits on, whose
    // band across the text it takes in the strings; -1 otherwise.
    int32_t line = -1;
};

using TextBox = std::array<double, 4>; // x1, x2, y1, y2

// The strings of one orientation.
struct TextPass {
    std::vector<std::string> strings;
    std::vector<double> heights;
    std::vector<double> positions;           // x, y per string
    std::vector<std::vector<TextBox>> boxes; // per string, per character
};

// 1 when every pass completed; 0 on failure (rast last error) or cancel
// (no error code).
int32_t TextConvert(const TPicture* picture, const TextConvertFields& fields);

int32_t TextTraceComponents(const TPicture* picture, TextComponentList& components);
enum class TextClassifyStatus { Done, Cancelled, Failed };
TextClassifyStatus TextClassify(const TextComponentList& components,
                                const TextConvertFields& fields, std::vector<TextResult>& results);
void TextMeasureResults(TextComponentList& components, std::vector<TextResult>& results);
// Throws std::bad_alloc when memory runs out; TextConvert reports it.
TextClassifyStatus TextBuildStrings(int32_t orientation, TextComponentList& components,
                                    std::vector<TextResult>& results,
                                    const TextConvertFields& fields, TextPass& pass);
// The order of `results`, boxes in one orientation's frame (y down, each
// min at most its max): first passes that swap neighbours where the first
// lies wholly below the second (its min y beyond the other's max y), then
// passes that swap a character back past the one before it where any
// character before it overlaps it vertically and has both its min x and
// max x beyond its own; each until a pass swaps nothing.
void TextOrderResults(const std::vector<TextResult>& results, std::vector<size_t>& order);
// False when the user cancelled (the strings from there on are emptied).
// Throws std::bad_alloc.
bool TextVerifyWords(TextPass& pass, int32_t orientation, TextWordVerifyFunction verify,
                     int32_t wordhighsim, int32_t wordlowsim);

TextPoint RotatePointAbout(float cosine, float sine, TextPoint centre, TextPoint point);
// Whether a label (code page 932) is a digit, Latin letter or symbol, not
// kana or kanji.
bool TextLatinLabel(const char* label);

void TextDrawContext(int32_t width, int32_t height, IcrLineFunction line);
void TextDrawShape(int32_t width, int32_t height, IcrLineFunction line);
void TextSetDrawImages(const TPicture* layer, const TPicture* selection);
// The current point set of the draw functions (tests and the dictionary
// check set it; null points clear it).
void TextSetCurrentPoints(const std::vector<TextPoint>* points, int32_t centreX, int32_t centreY,
                          int32_t size);
