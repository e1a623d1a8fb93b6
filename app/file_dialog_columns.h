// The detail list of Qt's own file dialogs, read in full.
//
//   FitDetailColumns  the size, type and date columns as wide as their
//                     texts; once a folder is read the dialog widens until
//                     every column shows, as far as the screen allows
#pragma once

class QFileDialog;

void FitDetailColumns(QFileDialog& dialog);
