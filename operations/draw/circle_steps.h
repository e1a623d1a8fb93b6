// The steps that define a circle, shared by the circle and arc inputs: what
// the click at a step picks (the operation's GetStepPickKind) and the
// step's prompts. A variant's table lists its steps in order.
#pragma once

#include <cstdint>

struct CircleStep {
    int32_t pickKind;
    const char16_t* keyIn;
    const char16_t* status;
};

namespace circle_steps {

inline constexpr CircleStep kRadius = {0, u"半径を入力", u"半径を入力してください。"};
// The radius before a touched element: no snapping while the dialog is up.
inline constexpr CircleStep kRadiusUnsnapped = {3, kRadius.keyIn, kRadius.status};
inline constexpr CircleStep kCentre = {0, u"中心点を指定", u"中心点を指定してください。"};
inline constexpr CircleStep kOnCircle = {0, u"円周上の点を指定", u"円周上の点を指定してください。"};
// The point on the circle after two touched elements.
inline constexpr CircleStep kThrough = {0, u"円周上の点を指定", u"円周上点を指定してください。"};
inline constexpr CircleStep kTouched = {2, u"接物を指定", u"接物を指定してください。"};
inline constexpr CircleStep kFirst = {0, u"1点目を指定", u"円周上点(1点目)を指定してください。"};
inline constexpr CircleStep kSecond = {0, u"2点目を指定", u"円周上点(2点目)を指定してください。"};
inline constexpr CircleStep kThird = {0, u"3点目を指定", u"円周上点(3点目)を指定してください。"};
inline constexpr CircleStep kTouched1 = {2, u"1番目の接物を指定", u"接物1を指定してください。"};
inline constexpr CircleStep kTouched2 = {2, u"2番目の接物を指定", u"接物2を指定してください。"};
inline constexpr CircleStep kTouched3 = {2, u"3番目の接物を指定", u"接物3を指定してください。"};

} // namespace circle_steps
