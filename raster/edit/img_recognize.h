// Text recognition from an image layer: the two recognition commands of
// CKImgLayer (img_layer.h), the glue's module state and the feed of the
// user's corrections back to the trainable classifier.
//
//   RecognitionGlue         the module state of one recognition
//   recognitionGlue         the one instance
//   RecognitionConfirm      the callbacks that confirm what was recognised
//   SetRecognitionConfirm   installs them (the document side does: they
//                           show dialogs, which this folder cannot)
//   TrainTextCorrections    relabels stored patterns after a correction
//   TrainFeedVerify         the review callback that does the relabelling
//
// Labels travel in code page 932, one character to a label (1 or 2
// bytes, NUL-padded in the training file's 8-byte label field). A
// correction searches the stored patterns for the whole recognised
// character and writes the whole corrected character into the label, so
// that Japanese labels stay whole characters.
//
// One recognition at a time: the state is module-wide and the callbacks
// run modal dialogs inside the raster command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "entities/rsvt.h"
#include "recognition/icr_classifier.h"
#include "recognition/text_convert.h"

class CKRsVtGrp;

struct RecognitionGlue {
    CKRsVtGrp* target = nullptr; // set only while a recognition runs
    int32_t firstResult = 0;     // 1 until a callback received a string
    int32_t cancel = 0;          // the user stopped or cancelled
    VectorizerScale pixelsPerMm; // the layer's resolution / 25.4
    double textAngle = 0;        // radians, set by the caller
    // The correction feed: the corrected character (code page 932) and
    // whether it still waits for a pattern to relabel.
    std::string corrected;
    int32_t pending = 0;
};

RecognitionGlue& recognitionGlue();

struct RecognitionConfirm {
    TextResultCallback strings = nullptr;
    IcrVerifyFunction verify = nullptr;
};

// `forText` serves RecognizeText, `forOp` RecognizeTextForOp.
void SetRecognitionConfirm(const RecognitionConfirm& forText, const RecognitionConfirm& forOp);

// Relabels, for each character where the two strings differ, the newest
// stored pattern of the training file that carried the recognised
// character at trunc(angle + 0.5) degrees. 0 when the strings differ in
// length (characters, a surrogate pair counting once), else 1.
int32_t TrainTextCorrections(std::u16string_view recognised, std::u16string_view corrected,
                             double angle);
int32_t TrainFeedVerify(int32_t mode, char* label, int32_t labelSize, double* size,
                        double* orientation, int32_t confidence, IcrDrawFunction context,
                        IcrDrawFunction shape, int32_t* train);
