// The option values: the settings the user chooses, held in one record
// that every layer reads. The settings loader fills it at start-up and the
// option dialogs change it; what the program only works with while it runs
// (pen state, pick tolerance, current layers, font tables) is not here.
//
//   OptionValues        the record; a new one holds the defaults
//   Options             the one record the program reads
//   ResetOptionValues   puts the defaults back (tests start from them)
//   DrawColorOptions, MparamSettings, HatchOptions, GeneralOptions …
//                       the groups and sizes of the record's fields
//
// Each field names the settings key it is kept under; the groups are read
// and written by CkProfileTmOption (ck_profile_tm_option.h), and a new
// record holds exactly what an empty settings file reads as.
//
// Process-wide, user-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "environment/pen_tables.h"
#include "platform/dc.h"
#include "platform/font.h"

// Colours by pen number (0 … 284 are pens) and the fixed entries the
// drawing reads. BuildColorTable (color_table.h) fills them at start-up.
constexpr int kPenCount = 285;
constexpr int kPenColorEntries = 309;
constexpr int kEntryBackground = 302;     // its low byte is the fading base
constexpr int kEntrySelectionIndex = 305; // holds a pen number ("ColorSE", 4)
constexpr int kEntryDefaultIndex = 306;   // holds a pen number (10)

struct DrawColorOptions {
    int32_t fadeOtherLayers = 0;         // "ColorV"
    int32_t printColorMode = 0;          // "ColorB"
    int32_t constructionColorIndex = 12; // "ColorG"
};

// Settings the measured-parameter marks draw with.
// Its arrow, gap, overshoot and font are those of DimLineSettings.
struct MparamSettings {
    int32_t lineType = 0;     // "LTypeDef"
    int32_t widthClass = 0;   // "LWidthDef"
    int32_t charSizeStep = 0; // "PrmChrSz": text 1 + k/2 times 15 device units
};

// Dimension settings ("DimComm" and "DimText"): what a new dimension's
// style record starts from.
struct DimCommSettings {
    int32_t penNo = 2;                       // "PenNo"
    uint8_t decimals = 3;                    // "Dplce"
    uint8_t ordDecimals = 3;                 // "Ordpl"
    uint8_t termType = 1;                    // "TmTp"
    uint8_t leaderTermType = 0;              // "LtmTp"
    uint8_t arcType = 0;                     // "ArcTp"
    uint8_t termDir = 1;                     // "TmDir"
    uint8_t termTypeNr = 1;                  // "TmTpNr"
    uint8_t radiusExtLines = 1;              // "DimrHLn": radius and diameter arc extensions
    uint8_t autoReverseTerms = 1;            // "DimTmAutoRev"
    uint8_t angularTermSwitch = 1;           // "ADimNrTerm"
    uint8_t coordLineSw = 1;                 // "DimzLineSw"
    uint8_t coordValType = 0;                // "DimzValTyp"
    uint8_t coordMark = 0;                   // "DimzMark"
    uint8_t termClip = 0;                    // "TermClip"
    double span = 10.0;                      // "Span"
    double gap = 1.0;                        // "Dist"
    double overshoot = 1.0;                  // "Offs"
    double outerLineLen = 6.0;               // "OverL"
    double shift = 5.0;                      // "ShiftL"
    double slantAngle = 0.52359877559829887; // "Sslt", radians (π/6)
    double termSize = 3.0;                   // "Tmlen"
    double leaderTermSize = 5.0;             // "LtmLen"
    double scale = 1.0;                      // "Scale"
    double coordMarkHeight = 15.0;           // "DimzMarkH"
    double dimsLineScale = 50.0;             // "DimsLnScale"
    double autoReverseLen = 0.0;             // "DimTmRevLen"
    double clipValue = 1.0;                  // "ClipR"
    char scaleText[255] = "1/1";             // "ScaleS", code page 932, at most 254 bytes
};

struct DimTextSettings {
    int32_t penNo = 1;                 // "TxPenNo"
    uint8_t bold = 1;                  // "TxBold"
    uint8_t italic = 1;                // "TxItalic"
    uint8_t clip = 1;                  // "TxClip"
    int32_t keepZeros = 1;             // "ZOmit" = 0: trailing zeros are shown (1 here)
    uint8_t digitGroup = 1;            // "Commma": 0 none, 1 commas, 2 blanks
    double height = 5.0;               // "TxHeight"
    double width = 5.0;                // "TxWidth"
    double xInc = 0.0;                 // "TxXInc"
    double yInc = 1.0;                 // "TxYInc"
    double slant = 1.5707963267948966; // "TxSlan", radians (π/2)
    // "TxFont": the face by name; an installed family of the name is used
    // when drawing, and a name no family has is kept, not replaced.
    std::u16string fontFace = u"ＭＳ ゴシック";
};

// Shape lines of dimensions drawn as plain lines and text ("DimPnt…",
// "DimLen…", "DimFont…" of the option INI).
struct DimLineSettings {
    int32_t termStyle = 0;               // "DimPntSty"
    double termLength = 5.0;             // "DimPntLen"
    double distance = 2.0;               // "DimLen1"
    double overshoot = 2.0;              // "DimLen2"
    double markSize = 10.0;              // "DimMark"
    double arrowAngle = 20.0;            // "DimArrAng", degrees
    double slashAngle = 60.0;            // "DimSlaAng", degrees
    LogFont font = DefaultDimLineFont(); // "DimFontH" … "DimFontF"

    static LogFont DefaultDimLineFont();
};

// The default text attributes that the dimension style hands to new
// dimensions: a 32-bit word, the font (height 10, weight 400, Shift-JIS,
// face "ＭＳ ゴシック"), a flag byte and a real.
struct TextAttrDefaults {
    int32_t word = 0;
    LogFont font = DimLineSettings::DefaultDimLineFont();
    uint8_t flag = 0;
    double real = 0.0;
};

// The tolerance a new dimension starts with: its number, the upper and
// lower deviations and the texts they are shown by.
struct ToleranceDefaults {
    double number = 0.0;
    double upper = 0.1;
    double lower = -0.1;
    std::u16string upperText = u"0.1";
    std::u16string lowerText = u"-0.1";
};

// The main window's placement ("WindowPos" of section "Settings").
struct WindowPlacement {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCommand = 0;
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct PenSketchOptions {
    double width[3] = {1, 1, 1};  // "PenSkWidth0" … 2, mm
    int32_t layer[3] = {0, 0, 0}; // "PenSkLayer0" … 2
};

// Spacings and angles of the hatch patterns ("Hatch<pattern>_<value>").
struct HatchOptions {
    double SL_A = 45, SL_S = 10;
    double SC_A0 = 45, SC_A1 = 135, SC_S0 = 10, SC_S1 = 10;
    double DL_A = 45, DL_G = 3, DL_S = 10;
    double EA_A = 0, EA_S = 16;
    double CY_A = 0, CY_S = 1.6, CY_F = 1.6;
    double SB_A = 0, SB_H = 18, SB_W = 28, SB_X = 2, SB_Y = 2;
    double RB_A = 0, RB_H = 18, RB_W = 28, RB_X = 2, RB_Y = 2;
    double TL_A = 45, TL_G = 3, TL_S = 10;
    double ST_A = 50;
};

// Character recognition of raster text ("CvTx_…").
struct ConvTextOptions {
    int32_t train = 1;          // "CvTx_Tra"
    int32_t deleteRaster = 1;   // "CvTx_Del"
    double alignRatio = 0;      // "CvTx_Ali", percent
    double spaceRatio = 1;      // "CvTx_Spc", percent
    double minSize = 1.016;     // "CvTx_Min", mm (8 pixels at 200 dpi)
    double maxSize = 10.16;     // "CvTx_Max", mm (80 pixels at 200 dpi)
    int32_t mode = 0;           // "CvTx_Mod"
    int32_t minConfidence = 90; // "CvTx_Cnf", percent
};

// Raster-to-vector conversion ("Cnv…").
struct ConvertOptions {
    int32_t mode = 0;             // "CnvMode": 0 drawing, 1 contour
    int32_t smooth = 5;           // "CnvSmooth"
    double contourWidthMax = 5;   // "CnvLWMax"
    int32_t deleteRaster = 1;     // "CnvDel"
    double straightenAngle = 5;   // "CnvModAng", degrees
    double straightenMinLen = 10; // "CnvModLen"
    int32_t straighten = 0;       // "CnvModFlg"
    int32_t gapHandling = 1;      // "CnvGapFlg"
};

// The rest of the general options; units, resolution, speckle size and
// angle step are fields of their own below.
struct GeneralOptions {
    int32_t surveyMode = 1;       // "SurveyMode"
    double selTextSizeMin = 8;    // "SelTxSzMin"
    double selTextSizeMax = 80;   // "SelTxSzMax"
    int32_t edge = 0;             // "Edge"
    int32_t wheelScrolls = 0;     // "Wheel"
    int32_t standardPrinting = 1; // "Plot"
    // "WorkDirectory": the user's work folder with a trailing separator;
    // empty means none is set (never the root folder).
    std::u16string workDirectory;
    double cloudPitch = 5;          // "CloudPitch"
    double cloudMaxLength = 20;     // "CloudMaxlen"
    int32_t autoSave = 0;           // "AutoSave"
    int32_t autoSaveMinutes = 5;    // "AS_Span"
    int32_t keepFilterMarks = 1;    // "VFilterSave"
    int32_t dynamicDrag = 1;        // "DynamicDrag"
    int32_t dragStartDistance = 10; // "DragJudgeLen"
    int32_t dragEntityMax = 100;    // "DragEntNum"
    int32_t dragPointEntityMax = 5; // "DragPntEntNum"
    double panZoomFactor = 1.4;     // "PrmPanZoom"
    int32_t taskbarDisplay = 0;     // "ViewTask"
};

// "PModeFlg" of a settings file that lacks the key: the free point only.
inline constexpr int32_t kPointKindsWhenMissing = 1;

// The point mode before any settings are read, which is also what a new
// settings folder keeps (and the exit writes): end points, intersections,
// vertices, midpoints and the free point.
struct PointModeOptions {
    int32_t on = 0;       // "PModeAuto"
    int32_t area = 1;     // "PModeASz": 0 large, 1 medium, 2 small
    int32_t kinds = 0x2F; // "PModeFlg"
};

// Page-setup defaults of "paper.ini"; the five settings in the order the
// page setup writes them, margins in millimetres (left, top, right, bottom).
// The page setup's defaults, as paper.ini keeps them: paper index, user
// width and height in mm, orientation (1 landscape) and a value each new
// view takes; margins left, top, right and bottom in mm.
struct PageSetupDefaults {
    bool fromFile = false;
    int32_t settings[5] = {2, 297, 210, 1, 1};
    double margins[4] = {};
};

struct OptionValues {
    OptionValues();

    // Units and the dimension settings word.
    int32_t DisplayUnit = 0;   // "Unit": 0 mm, 1 cm, 2 m, 3 inch, 4 pixel
    double DefaultDpi = 200.0; // "DPI": resolution when no document is active
    // The unit word; bits 0x30 "Std" and 0x40 "Run" of "DimDef".
    uint32_t DimSettingsFlags = 0x016080C0;
    DimCommSettings DimComm;
    DimTextSettings DimText;
    // Bit 0: dimension numbers in full-width characters; bit 2: a linear
    // dimension's line runs on past an end only when it has a terminator.
    uint32_t TextOptionWord = 0;
    // Byte 0 the decimal-part ratio ("DeciRate"), byte 1 the stack ratio,
    // in percent: 100 and 50 at start.
    uint32_t RatioWord = 12900;
    TextAttrDefaults TextAttrDefault;
    ToleranceDefaults Tolerance;
    // Dimensions show their value again in the alternate unit.
    uint8_t DualUnitSwitch = 0;
    int32_t AltUnitCode = 0;
    double DimUnitMmPerUnit = 1.0; // follows bits 10 … 12
    // Dimension text fonts carry their own character width; off, the
    // characters are as wide as they are high.
    uint8_t CharWidthOption = 0;
    // The settings folder's "Temp" folder (work_files.h); empty until
    // start-up sets it.
    std::filesystem::path WorkFolder;

    // Degrees between snapped directions ("LineDeg").
    double AngleStep = 45.0;
    // Largest width and height, mm, of an entity that speckle selection
    // takes for vector noise.
    double SpeckleX = 5.0; // "SpeckleX"
    double SpeckleY = 5.0; // "SpeckleY"
    // Percentage to which superscript, subscript and raised small
    // characters narrow in CalcTextPitch.
    uint8_t NarrowCharPercent = 100;

    // The widths in force, and the copy the settings export and import work
    // on; the line-type pitches and pen styles. All start as the defaults.
    LineWidthTable CurrentLineWidths;
    LineWidthTable ExportLineWidths;
    LineTypePitch CurrentLineTypePitches;
    LineTypeTable CurrentLineTypes;

    // By pen number and the fixed entries above; sixteen base colours
    // repeat over the pens until the settings replace them.
    std::array<Color, kPenColorEntries> PenColorTable{};
    DrawColorOptions DrawColors;
    // "LTypeDef", "LWidthDef" and "PrmChrSz" live here too.
    MparamSettings MparamDrawSettings;

    int32_t RasterSystemColor = 0; // "ColorR"
    PenSketchOptions PenSketch;
    HatchOptions Hatch;
    ConvTextOptions ConvText;
    ConvertOptions Convert;
    GeneralOptions General;
    PointModeOptions PointMode;
    DimLineSettings DimLine;
    // "Font" of the option INI: a text the main frame keeps for the run.
    std::u16string FontText;
    // "ParamFileName": the conversion parameter file; empty means the
    // settings folder's "default.cnv".
    std::u16string ParamFileName;
    // "OcrProgram": the outside character recognizer, a path or a name
    // looked up along PATH; empty means "tesseract".
    std::u16string OcrProgram = u"tesseract";
    PageSetupDefaults PageSetup;
};

OptionValues& Options();
void ResetOptionValues();
