// DXF/DWG output context: the state of one output and the writers that
// work on it. So far it holds only the text composer, which needs no state.
//
//   DxfExporter::ComposeMText   a text with marker codes as MTEXT contents
//                               (dxf_text_codes.cpp)
#pragma once

#include <string>

class DxfExporter {
public:
    // Static: composing reads two option values and none of the output's state.
    static std::u16string ComposeMText(std::u16string source, const std::u16string& valueText,
                                       bool reduceDecimals);
};
