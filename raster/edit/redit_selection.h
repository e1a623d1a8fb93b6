// Finishing a selection: the steps that every command ending picking
// shares (cuts, zooms, conversions, edits).
//
//   reditExchangeSlots   swaps the pictures of the image and selection slots
//   reditOrderSlots      puts the slots in the order of a selection mode
//   reditPrepare         carries out a pending "select all" pick
//   reditEndPicking      picking off; prepare and exchange back when a pick
//                        was made (true then)
//   reditMergeBack       puts the selection back into the image
//   reditEraseSelection  removes the selection from the image, undoably
//   reditKeepPicked      ends an open selection by putting its pixels back
//
// Picks move pixels from the picture in the image slot (curImage) to the one
// in the selection slot (selImage); in REMOVE mode the slots hold each
// other's pictures. Outside picking curImage is always the image.
#pragma once

#include <cstdint>

void reditExchangeSlots();
// Exchanges the slots only when they are in the other mode's order, so that
// putting them back twice (a second finishing command) cannot swap them
// the wrong way.
void reditOrderSlots(int32_t mode);
void reditPrepare();
bool reditEndPicking();
int32_t reditMergeBack();
int32_t reditEraseSelection();
// Before the work images are cleared or let go (a save, a layer change):
// pixels picked out of the image go back into it. OK when nothing was
// picked.
int32_t reditKeepPicked();
