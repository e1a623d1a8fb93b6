// Small marks on a text line: the decimal point, the colon, the degree
// sign and their kin are smaller than the smallest character a user lets
// the recognizer read (a decimal point of 3.5 mm lettering is a few pixels
// across, the default limit a millimetre), yet dropping them changes every
// number they belong to.
//
//   TextPlaceMarks   labels the components below the size limit that sit
//                    on the line of a character read beside them, and
//                    reads again the small ones the classifier read
//
// The classifier sees every component normalised to one size, so a degree
// sign is an O to it and may even land in another orientation's pass; a
// dot is anything round. Where no user confirmed what the classifier read,
// the place on the line decides for the small ones as well.
//
// A mark belongs to the line of its nearest character read (its
// neighbour: a digit, Latin letter or symbol at least half as high as the
// middle one read in its orientation; in kana and kanji lines the small
// components are parts of characters): it lies within the neighbour's
// band across the text (a comma's tail may hang below it), no more than
// 0.6 of the band's height along the text from it, and is at most 0.6 of
// that height itself. What
// it is follows from its shape and its height on the band, in the
// neighbour's orientation:
//
//   low compact dot              "."     two dots one above the other  ":"
//   tall stroke hanging below    ","     dot above a comma             ";"
//   ring in the upper half       "°"     flat stroke across the middle "-"
//   tall stroke in the upper part "'"    two such strokes side by side "\""
//
// Anything else below the size limit stays unread, as a speck of dirt
// does, and so does a mark that lies over a character rather than beside
// it (the dot of an i, the voicing marks of kana): it is part of that
// character. What the classifier read keeps its reading then. A placed
// mark takes its neighbour's orientation, size, height and confidence,
// and `line` names the neighbour, whose band the strings then take for
// the mark. The upper dot of a colon (the left stroke of a double quote)
// is folded into the other one and keeps an empty label.
//
// A plus-minus sign drawn as a plus over a bar of its own is read as one
// where no user confirmed the bar.
//
// Cost: every character read looks once at the candidates in the cells
// about it (TextCentreGrid), each bar at the pluses read; each component's
// points are turned once per orientation read.
#pragma once

#include "recognition/text_component.h"
#include "recognition/text_convert.h"

#include <cstddef>
#include <span>
#include <vector>

// `candidates` lists the components rejected as smaller than the size
// limit and those read that no user confirmed; results with a label are
// the characters read. Throws std::bad_alloc.
void TextPlaceMarks(const TextComponentList& components, std::vector<TextResult>& results,
                    std::span<const size_t> candidates);
