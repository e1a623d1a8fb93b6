// Boolean picture operations: whole pictures combined tile by tile.
//
//   TPictureOrTPicture, TPictureAndTPicture, TPictureXorTPicture,
//   TPictureAndNotTPicture, TPictureEqualsTPictureAndTPicture, NotTPicture,
//   PackWhiteTPicture, PackBlackTPicture, TPictureIsAllWhite,
//   TPictureIsAllBlack, CombineCopyTPicture, TPictureOrTPictureTwice
//
// The two-picture operations work over the common area (the smaller tile
// row and tile column counts). Mode 0 leaves the source alone; any other
// mode consumes it: each source entry of the common area is emptied once
// used, giving its tile back. Uniform entries are decided by value, never
// read, and a tile result is never turned back into a uniform entry (that is
// what the pack passes are for).
//
// CombineCopyTPicture is the copy-then-combine form in one pass: a new
// picture of a's size holding what CopyTPicture(a) and then the two-picture
// operation with b (mode 0) would, tile for tile, but each operand tile is
// read once and each result tile written once. Null (rast error 1 or 9,
// context "CombineCopyTPicture") when it cannot be made.
//
// TPictureOrTPictureTwice ORs one source (mode 0) into two targets in one
// pass: each source tile is read once for both. Targets of the same size
// without undo are changed together, and a failure leaves both as they
// were; otherwise it is the two ORs one after the other, and a failure of
// the second leaves the first one done.
//
// A target that records undo gets the record-before-change rule. Every
// operation takes the tiles it needs before it changes anything, so a
// failure (rast error 1) leaves both pictures as they were.
#pragma once

#include "raster/picture/tpicture.h"

[[nodiscard]] int TPictureOrTPicture(TPicture* target, TPicture* source, int32_t mode);
[[nodiscard]] int TPictureAndTPicture(TPicture* target, TPicture* source, int32_t mode);
[[nodiscard]] int TPictureXorTPicture(TPicture* target, TPicture* source, int32_t mode);
[[nodiscard]] int TPictureAndNotTPicture(TPicture* target, TPicture* source, int32_t mode);
[[nodiscard]] int TPictureOrTPictureTwice(TPicture* first, TPicture* second, TPicture* source);
[[nodiscard]] int TPictureEqualsTPictureAndTPicture(TPicture* result, const TPicture* a,
                                                    const TPicture* b);
[[nodiscard]] int NotTPicture(TPicture* picture);
uint32_t PackWhiteTPicture(TPicture* picture);
uint32_t PackBlackTPicture(TPicture* picture);
int TPictureIsAllWhite(TPicture* picture);
int TPictureIsAllBlack(TPicture* picture);

enum class TPictureOperation { OR, AND, XOR, AND_NOT };
[[nodiscard]] TPicture* CombineCopyTPicture(const TPicture* a, const TPicture* b,
                                            TPictureOperation operation);
