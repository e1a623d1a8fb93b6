// Confirming recognised text: the callbacks the recognizer calls from the
// image layer's recognition commands (raster/edit/img_recognize.h), which
// show the confirm dialogs and turn each confirmed string into a text
// entity of the recognition's target group.
//
//   InstallRecognitionConfirm       hands the callbacks to the layer
//   ConfirmRecognizedStrings        each string in CDlgGetString, one by
//                                   one (the document's command)
//   ConfirmRecognizedStringsForOp   all strings at once in
//                                   CDlgConvTextImage (the operation)
//   VerifyRecognizedChar, VerifyRecognizedCharForOp
//                                   each character in CDlgConvCharImage;
//                                   the operation's accepts confident
//                                   characters without asking
//   RunCharRecognitionDialog        draws the glyph and shows the dialog
//   RecognitionPreview              the operation's area pictures
//
// Strings and labels come in code page 932 and go to the dialogs and the
// entities in UTF-16; bytes without a form become U+FFFD, never a read
// past the string's end.
//
// Scale ratio: recognised heights grow by 3 pixels (the strokes' rim) and
// are scaled by the default drawing scale of new documents, 1/1.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/model/dialog_picture.h"
#include "recognition/icr_classifier.h"

void InstallRecognitionConfirm();

int32_t ConfirmRecognizedStrings(int32_t count, char** strings, double* heights, double* positions,
                                 int32_t orientation, int32_t first);
int32_t ConfirmRecognizedStringsForOp(int32_t count, char** strings, double* heights,
                                      double* positions, int32_t orientation, int32_t first);
int32_t VerifyRecognizedChar(int32_t mode, char* label, int32_t labelSize, double* size,
                             double* orientation, int32_t confidence, IcrDrawFunction context,
                             IcrDrawFunction shape, int32_t* train);
int32_t VerifyRecognizedCharForOp(int32_t mode, char* label, int32_t labelSize, double* size,
                                  double* orientation, int32_t confidence, IcrDrawFunction context,
                                  IcrDrawFunction shape, int32_t* train);
// 1 OK, -1 "無視(&Q)", 0 otherwise; `label` comes back edited.
int32_t RunCharRecognitionDialog(IcrDrawFunction context, IcrDrawFunction shape,
                                 std::u16string& label, int32_t mode);

// What the operation hands over before RecognizeTextForOp: the area as
// the view showed it, where its top-left corner lies in view pixels and
// the view's pixels per mm.
struct RecognitionPreview {
    DialogPicture before;
    double originX = 0, originY = 0;
    double viewPixelsPerMm = 1;
};
RecognitionPreview& recognitionPreview();

// The per-character dialog's state between characters: the angle last
// entered and the confidence shown.
struct CharDialogState {
    double orientation = 0;
    int32_t confidence = 0;
};
CharDialogState& charDialogState();
