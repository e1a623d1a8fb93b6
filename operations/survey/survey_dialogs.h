// What the scale and survey commands and their operations share: the
// dialogs with what their answers change in the document, the view's
// place to go back to, and the ending that hands back to selection.
//
//   ViewPlace              a view's zoom and centre
//   CoordinateValuesOf     the document's scale and survey frame as the
//                          coordinate dialog shows them
//   StoreCoordinateValues  those values into the document; the entities'
//                          extents and the views are refreshed
//   ShowCoordinateDialog   "座標管理"; OK stores the values
//   ShowScaleDialog        "尺度の設定" with a ratio; OK stores it
//   ShowGridDialogs        grid spacing, survey grid and grid points until
//                          points are chosen or the spacing is cancelled
//   ShowGridPointDialog    the grid points alone
//   HandBack               the arrow, nothing selected, selection again
#pragma once

#include <cstdint>

#include "dialogs/model/dlg_measure.h"
#include "geometry/dvt2d.h"
#include "platform/dc.h"

class CFsDoc;
class CFsView;
class COpCmdManager;

inline constexpr uint32_t kCursorMeasure = 3417;
inline constexpr uint32_t kCursorPick = 3424;
inline constexpr uint32_t kCursorThreePoints = 3423;
inline constexpr uint32_t kCursorGridInput = 3413;

inline constexpr char16_t kNoGridPoints[] =
    u"方眼補正する対象点が無いので、方眼補正コマンドを実行できません。";
inline constexpr char16_t kPositiveLength[] = u"実寸法には正の値を入力して下さい。";

struct ViewPlace {
    double zoom = 1;
    double centerX = 0.5;
    double centerY = 0.5;
};
ViewPlace PlaceOf(const CFsView& view);
// The view shows `place` again and is redrawn.
void RestorePlace(CFsView& view, const ViewPlace& place);

CoordinateValues CoordinateValuesOf(const CFsDoc& doc);
void StoreCoordinateValues(CFsDoc& doc, const CoordinateValues& values);
// The dialog's end code (kIdOk, kIdCancel, or a pointing aid's code);
// `values` takes what the user typed unless cancelled.
int ShowCoordinateDialog(CFsDoc& doc, CoordinateValues& values);
// True when the dialog was closed through "測定".
bool ShowScaleDialog(CFsDoc& doc, double numerator, double denominator);
// The grid correction's sequence of dialogs over `view` (may be null):
// true once grid points with at least one in use were confirmed, false
// when the spacing dialog was cancelled. The document's grid-correction
// flag is on while the points are shown.
bool ShowGridDialogs(CFsDoc& doc, CFsView* view);
// The grid-point dialog on the document's list; OK takes its list back.
bool ShowGridPointDialog(CFsDoc& doc, CFsView* view);
bool HasGridPointInUse(const CFsDoc& doc);

// The manager of the document when it is the operation manager.
COpCmdManager* ManagerOf(CFsDoc& doc);
// The operation gives up its command: the arrow cursor, everything
// deselected, and object selection posted (33486 from vector selection,
// which the toggle brings back to vector mode).
void HandBack(CFsDoc& doc);
