// Finishing a selection: the steps that every command ending picking
// shares (cuts, zooms, conversions, edits).
//
//   reditExchangeSlots   swaps the pictures of the image and selection slots
//   reditPrepare         carries out a pending "select all" pick
//   reditEndPicking      picking off; prepare and exchange back when a pick
//                        was made (true then)
//   reditMergeBack       puts the selection back into the image
//   reditEraseSelection  removes the selection from the image, undoably
//
// Picks move pixels from the picture in the image slot (curImage) to the one
// in the selection slot (selImage); in REMOVE mode the slots hold each
// other's pictures. Outside picking curImage is always the image.
#pragma once

#include <cstdint>

void reditExchangeSlots();
void reditPrepare();
bool reditEndPicking();
int32_t reditMergeBack();
int32_t reditEraseSelection();
