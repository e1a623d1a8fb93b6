// The survey grid: its lines, crossings and numbered labels on the sheet.
#include "document/fs_doc.h"

void CFsDoc::BuildSurveyGrid() {}
