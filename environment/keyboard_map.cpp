#include "environment/keyboard_map.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "environment/ck_pfile.h"
#include "environment/ck_profile.h"
#include "platform/text.h"

namespace {

struct CommandRow {
    const char16_t* symbol;
    uint32_t id;
};

// Every command a shortcut may name, in menu order.
constexpr CommandRow kCommandRows[] = {
    {u"ID_FILE_NEW", 57600},
    {u"ID_FILE_OPEN", 57601},
    {u"ID_FILE_CLOSE", 57602},
    {u"ID_FILE_CLOSEALL", 33301},
    {u"ID_FILE_SAVE", 57603},
    {u"ID_FILE_SAVE_AS", 57604},
    {u"ID_SAVE_TMP", 33302},
    {u"ID_LOAD_TMP", 33303},
    {u"ID_CONVERT_SINGLE", 33306},
    {u"ID_CONVERT_MULTI", 33307},
    {u"ID_RASTBATCH_EDIT", 33425},
    {u"ID_FILE_CONV", 34029},
    {u"ID_FILE_PRINT_SETUP", 57606},
    {u"ID_FILE_PRINT_PREVIEW", 57609},
    {u"ID_FILE_PRINT", 57607},
    {u"ID_APP_EXIT", 57665},
    {u"ID_EDIT_UNDO", 57643},
    {u"ID_EDIT_REDO", 57644},
    {u"ID_EDIT_COPY2CLIP", 33360},
    {u"ID_EDIT_CUT", 57635},
    {u"ID_EDIT_DELETE", 33351},
    {u"ID_EDIT_COPY", 57634},
    {u"ID_EDIT_COPY_NEW", 33359},
    {u"ID_EDIT_COPY_FREE", 33358},
    {u"ID_EDIT_COPY_HMIRROR", 33354},
    {u"ID_EDIT_COPY_VMIRROR", 33355},
    {u"ID_EDIT_COPY_2PMIRROR", 33356},
    {u"ID_EDIT_COPY_ARRAY", 33357},
    {u"ID_EDIT_COPY_2P", 33352},
    {u"ID_EDIT_COPY_RATE", 33353},
    {u"ID_EDIT_MOVE_NEW", 33369},
    {u"ID_EDIT_MOVE_FREE", 33368},
    {u"ID_EDIT_MOVE_HMIRROR", 33365},
    {u"ID_EDIT_MOVE_VMIRROR", 33366},
    {u"ID_EDIT_MOVE_2PMIRROR", 33367},
    {u"ID_EDIT_MOVE_2P", 33363},
    {u"ID_EDIT_MOVE_RATE", 33364},
    {u"ID_EDIT_PASTE", 57637},
    {u"ID_EDIT_TRACKER", 33389},
    {u"ID_EDIT_ROTATE", 33376},
    {u"ID_EDIT_ROTATE_FREE", 33377},
    {u"ID_EDIT_ROTATE_90L", 33378},
    {u"ID_EDIT_ROTATE_90R", 33379},
    {u"ID_EDIT_REVER_UL", 33380},
    {u"ID_EDIT_REVER_LR", 33381},
    {u"ID_EDIT_REVER_UL_ENT", 33382},
    {u"ID_EDIT_REVER_LR_ENT", 33383},
    {u"ID_EDIT_GROUP", 33384},
    {u"ID_EDIT_UNGROUP", 33385},
    {u"ID_DISP_ORDER_FRONT", 34030},
    {u"ID_DISP_ORDER_END", 34031},
    {u"ID_DISP_ORDER_ENT_FRONT", 34032},
    {u"ID_DISP_ORDER_ENT_END", 34033},
    {u"ID_EDIT_RESOLVEDIM", 33394},
    {u"ID_MODIFY_AREA", 33732},
    {u"ID_MODIFY_VEC_TEXT", 33753},
    {u"ID_EDIT_OCRTEXT", 33393},
    {u"ID_EDIT_V2R", 33386},
    {u"ID_EDIT_EDGE", 33387},
    {u"ID_MODIFY_INVERT", 33764},
    {u"ID_MODIFY_STR_AREA", 33756},
    {u"ID_EDIT_RS_ERASE", 33388},
    {u"ID_MODIFY_RESIZE", 33740},
    {u"ID_RASTER_R90", 33421},
    {u"ID_RASTER_R180", 33424},
    {u"ID_RASTER_R270", 33423},
    {u"ID_MODIFY_HORLINE", 33737},
    {u"ID_MODIFY_VERTLINE", 33738},
    {u"ID_MODIFY_WARPING", 33763},
    {u"ID_MODIFY_WARPING2", 33765},
    {u"ID_INPUT_DXF", 33613},
    {u"ID_EDIT_CLIPENT_DEL", 33391},
    {u"ID_EDIT_CLIPENT_SECTDEL", 33392},
    {u"ID_MODIFY_ALIGN_LEFT", 33766},
    {u"ID_MODIFY_ALIGN_CENTER", 33767},
    {u"ID_MODIFY_ALIGN_RIGHT", 33768},
    {u"ID_MODIFY_ALIGN_TOP", 33769},
    {u"ID_MODIFY_ALIGN_MIDDLE", 33770},
    {u"ID_MODIFY_ALIGN_BOTTOM", 33771},
    {u"ID_EDIT_PROPERTY", 33390},
    {u"ID_INPUT_LINETO", 33522},
    {u"ID_INPUT_LINE", 33521},
    {u"ID_INPUT_LINE_PT", 33523},
    {u"ID_INPUT_LINE_2T", 33524},
    {u"ID_INPUT_RECTWH", 33526},
    {u"ID_INPUT_RECT", 33525},
    {u"ID_INPUT_RECT3P", 33532},
    {u"ID_INPUT_POLYGON", 33527},
    {u"ID_INPUT_PALINE", 33529},
    {u"ID_INPUT_CIRCLE_PNT", 33541},
    {u"ID_INPUT_CIRCLE_PT", 33542},
    {u"ID_INPUT_CIRCLE_RAD", 33540},
    {u"ID_INPUT_CIRCLE_R2P", 33543},
    {u"ID_INPUT_CIRCLE_R2T", 33544},
    {u"ID_INPUT_CIRCLE_RT", 33545},
    {u"ID_INPUT_CIRCLE_2P", 33546},
    {u"ID_INPUT_CIRCLE_3P", 33547},
    {u"ID_INPUT_CIRCLE_2PT", 33548},
    {u"ID_INPUT_CIRCLE_2TP", 33549},
    {u"ID_INPUT_CIRCLE_3T", 33550},
    {u"ID_INPUT_ARC_PNT", 33561},
    {u"ID_INPUT_ARC_PT", 33562},
    {u"ID_INPUT_ARC_RAD", 33560},
    {u"ID_INPUT_ARC_R2P", 33563},
    {u"ID_INPUT_ARC_R2T", 33564},
    {u"ID_INPUT_ARC_RT", 33565},
    {u"ID_INPUT_ARC_2PD", 33571},
    {u"ID_INPUT_ARC_2P", 33566},
    {u"ID_INPUT_ARC_3P", 33567},
    {u"ID_INPUT_ARC_2PT", 33569},
    {u"ID_INPUT_ARC_2TP", 33570},
    {u"ID_INPUT_ARC_3T", 33568},
    {u"ID_INPUT_DIM_LENGTH_H", 33620},
    {u"ID_INPUT_DIM_LENGTH_V", 33621},
    {u"ID_INPUT_DIM_LENGTH_F", 33622},
    {u"ID_INPUT_DIM_DIAMETER", 33623},
    {u"ID_INPUT_DIM_RADIUS", 33624},
    {u"ID_INPUT_DIM_ANGLE", 33625},
    {u"ID_INPUT_DIM_RUN", 33626},
    {u"ID_INPUT_DIMN", 33590},
    {u"ID_INPUT_DIMNV", 33591},
    {u"ID_INPUT_DIMNF", 33592},
    {u"ID_INPUT_DIMOH", 33602},
    {u"ID_INPUT_DIMOV", 33603},
    {u"ID_INPUT_DIMOF", 33604},
    {u"ID_INPUT_DIMA", 33593},
    {u"ID_INPUT_DIMR", 33594},
    {u"ID_INPUT_DIMK", 33595},
    {u"ID_INPUT_DIMD", 33596},
    {u"ID_INPUT_DIMC", 33601},
    {u"ID_INPUT_DIML", 33597},
    {u"ID_INPUT_DIMB", 33598},
    {u"ID_INPUT_DIMM", 33600},
    {u"ID_INPUT_CHAR", 33610},
    {u"ID_INPUT_POLYLINE", 33528},
    {u"ID_INPUT_SPLINE", 33531},
    {u"ID_INPUT_OVAL_3P", 33580},
    {u"ID_INPUT_EARC_3P", 33581},
    {u"ID_INPUT_FILL", 33611},
    {u"ID_INPUT_CLOUD", 33530},
    {u"ID_INPUT_PENSKETCH", 33614},
    {u"ID_INPUT_GUIDE_CROSS_SINGLE", 33664},
    {u"ID_INPUT_GUIDE_HORIZON_SINGLE", 33662},
    {u"ID_INPUT_GUIDE_VERTICAL_SINGLE", 33663},
    {u"ID_INPUT_GUIDE_BASEVERT_SINGLE", 33668},
    {u"ID_INPUT_GUIDE_ANGLE_SINGLE", 33666},
    {u"ID_INPUT_GUIDE_BASE_SINGLE", 33667},
    {u"ID_INPUT_GUIDE_POINT_SINGLE", 33665},
    {u"ID_INPUT_GUIDE_TATCH_SINGLE", 33669},
    {u"ID_INPUT_GUIDE_2TATCH_SINGLE", 33670},
    {u"ID_DELETE_GUIDE_ALL", 33690},
    {u"ID_INPUT_OFFSET", 33612},
    {u"ID_SELECT_RSMODE", 33487},
    {u"ID_SELECT_SPECKLE", 33488},
    {u"ID_SELECT_FILTERSET", 33491},
    {u"ID_SELECT_RECT", 33458},
    {u"ID_SELECT_OBJECT", 33457},
    {u"ID_SELECT_CROSS", 33453},
    {u"ID_SELECT_LINE", 33454},
    {u"ID_SELECT_ARC", 33455},
    {u"ID_SELECT_CIRCLE", 33456},
    {u"ID_SELECT_STR_RECT", 33462},
    {u"ID_SELECT_STR_LINE", 33463},
    {u"ID_SELECT_POLYGON", 33460},
    {u"ID_SELECT_ALL", 33481},
    {u"ID_SELECT_CLEAR", 33483},
    {u"ID_MODIFY_POINT_MOVE", 33744},
    {u"ID_MODIFY_POINT_MOVE_ENT", 33745},
    {u"ID_MODIFY_POINT_MOVE_RANG", 33746},
    {u"ID_MODIFY_POINT_MOVE_EXP", 33747},
    {u"ID_MODIFY_POINT_MOVE_HORI", 33748},
    {u"ID_MODIFY_POINT_MOVE_VERT", 33749},
    {u"ID_MODIFY_POLYLINE", 33750},
    {u"ID_MODIFY_POLYHEIGHT", 33752},
    {u"ID_MODIFY_ANG_PROCESS", 33755},
    {u"ID_MODIFY_POLYLINK", 33761},
    {u"ID_MODIFY_POLYCUT", 33751},
    {u"ID_MODIFY_PARAM_AUTO", 34028},
    {u"ID_MODIFY_PARAM", 33758},
    {u"ID_MODIFY_PARAMV", 33759},
    {u"ID_MODIFY_PARAMF", 33760},
    {u"ID_MODIFY_ARC2CIRC", 33772},
    {u"ID_MODIFY_POLY2SP", 34023},
    {u"ID_MODIFY_LINE2SP", 34026},
    {u"ID_CALC_LENGTH", 33700},
    {u"ID_CALC_MLENGTH", 33703},
    {u"ID_CALC_ANGLE", 33701},
    {u"ID_CALC_AREA", 33702},
    {u"ID_LAYER_MOVE", 33783},
    {u"ID_LAYER_COPY", 33784},
    {u"ID_LAYER_IMAGE", 33785},
    {u"ID_ZOOM_ALL", 33851},
    {u"ID_ZOOM_IN", 33852},
    {u"ID_ZOOM_OUT", 33853},
    {u"ID_ZOOM_RECT", 33854},
    {u"ID_VIEW_REDRAW", 33847},
    {u"ID_VIEW_GUIDE", 33838},
    {u"ID_VIEW_STATUS_BAR", 59393},
    {u"ID_VIEW_TOOLBAR", 59392},
    {u"ID_VIEW_CMDBAR", 33842},
    {u"ID_VIEW_SELECTBAR", 33831},
    {u"ID_VIEW_SHOWBAR", 33833},
    {u"ID_VIEW_IMGED_BAR", 33830},
    {u"ID_VIEW_DRAWBAR", 33834},
    {u"ID_VIEW_MOVEBAR", 33836},
    {u"ID_VIEW_CALC_BAR", 33839},
    {u"ID_VIEW_CONV_BAR", 33840},
    {u"ID_VIEW_MODIFYBAR", 33832},
    {u"ID_VIEW_LINE_OPT_BAR", 33835},
    {u"ID_VIEW_LAYER_BAR", 33843},
    {u"ID_OPTION_PMODEONOFF", 33800},
    {u"ID_OPTION_PMODESET", 33805},
    {u"ID_OPTION_LTYPE", 33808},
    {u"ID_OPTION_COLOR", 33806},
    {u"ID_OPTION_ANNDIM", 34024},
    {u"ID_OPTION_DEFDIM", 34025},
    {u"ID_OPTION_DIMN", 33809},
    {u"ID_OPTION_HATCH", 34011},
    {u"ID_OPTION_PARAMETER", 33807},
    {u"ID_OPTION_CONVERT", 33810},
    {u"ID_OPTION_CONVTEXT", 33811},
    {u"ID_OPTION_FIXEDTEXT", 34013},
    {u"ID_OPTION_ACKEY", 34035},
    {u"ID_OPTION_PRINTMODE", 33812},
    {u"ID_OPTION_MEASURE", 33813},
    {u"ID_WINDOW_NEW", 57648},
    {u"ID_WINDOW_CASCADE", 57650},
    {u"ID_WINDOW_TILE_HORZ", 57651},
    {u"ID_WINDOW_ARRANGE", 57649},
    {u"ID_HELP_INDEX", 57666},
    {u"ID_WEB_UPDATE", 34004},
    {u"ID_WEB_BRELLOW", 34005},
    {u"ID_APP_ABOUT", 57664},
    {u"ID_WINDOWS_VER", 34018},
    {u"ID_SELECT_ESCAPE", 33482},
    {u"ID_ENTERKEY_DOWN", 33024},
    {u"ID_SCROLL_UP", 33010},
    {u"ID_SCROLL_DOWN", 33011},
    {u"ID_SCROLL_LEFT", 33012},
    {u"ID_SCROLL_RIGHT", 33013},
};

// Key names by virtual-key code. `combos`: 1 the key alone may be a
// shortcut, 2 with Shift, 4 with Ctrl (and Ctrl+Shift with either).
struct KeyRow {
    const char16_t* name;
    uint16_t code;
    uint8_t combos;
};

constexpr KeyRow kKeyRows[] = {
    {u"LButton", 1, 0},      {u"RButton", 2, 0},    {u"Cancel", 3, 0},     {u"MButton", 4, 0},
    {u"Back", 8, 0},         {u"Tab", 9, 0},        {u"Clear", 12, 0},     {u"Enter", 13, 0},
    {u"Shift", 16, 0},       {u"Control", 17, 0},   {u"Menu", 18, 0},      {u"Pause", 19, 0},
    {u"Capital", 20, 0},     {u"Kana", 21, 0},      {u"Kanji", 25, 0},     {u"Escape", 27, 0},
    {u"Space", 32, 0},       {u"PageUp", 33, 15},   {u"PageDown", 34, 15}, {u"End", 35, 0},
    {u"Home", 36, 0},        {u"←", 37, 15},        {u"↑", 38, 15},        {u"→", 39, 15},
    {u"↓", 40, 15},          {u"Select", 41, 0},    {u"Print", 42, 0},     {u"Execute", 43, 0},
    {u"PrintScreen", 44, 0}, {u"Insert", 45, 0},    {u"Delete", 46, 15},   {u"Help", 47, 0},
    {u"NumPad0", 96, 12},    {u"NumPad1", 97, 12},  {u"NumPad2", 98, 12},  {u"NumPad3", 99, 12},
    {u"NumPad4", 100, 12},   {u"NumPad5", 101, 12}, {u"NumPad6", 102, 12}, {u"NumPad7", 103, 12},
    {u"NumPad8", 104, 12},   {u"NumPad9", 105, 12}, {u"*", 106, 12},       {u"+", 107, 12},
    {u"=", 108, 12},         {u"-", 109, 12},       {u".", 110, 12},       {u"/", 111, 12},
    {u"F1", 112, 12},        {u"F2", 113, 14},      {u"F3", 114, 14},      {u"F4", 115, 14},
    {u"F5", 116, 14},        {u"F6", 117, 12},      {u"F7", 118, 14},      {u"F8", 119, 14},
    {u"F9", 120, 14},        {u"F10", 121, 14},     {u"F11", 122, 15},     {u"F12", 123, 15},
    {u"F13", 124, 15},       {u"F14", 125, 15},     {u"F15", 126, 15},     {u"F16", 127, 15},
    {u"F17", 128, 15},       {u"F18", 129, 15},     {u"F19", 130, 15},     {u"F20", 131, 15},
    {u"F21", 132, 15},       {u"F22", 133, 15},     {u"F23", 134, 15},     {u"F24", 135, 15},
    {u"NumLock", 144, 0},    {u"Scroll", 145, 0},   {u"0", 48, 0},         {u"1", 49, 0},
    {u"2", 50, 0},           {u"3", 51, 0},         {u"4", 52, 0},         {u"5", 53, 0},
    {u"6", 54, 0},           {u"7", 55, 0},         {u"8", 56, 0},         {u"9", 57, 0},
    {u"A", 65, 12},          {u"B", 66, 12},        {u"C", 67, 12},        {u"D", 68, 12},
    {u"E", 69, 12},          {u"F", 70, 12},        {u"G", 71, 12},        {u"H", 72, 12},
    {u"I", 73, 12},          {u"J", 74, 12},        {u"K", 75, 12},        {u"L", 76, 12},
    {u"M", 77, 12},          {u"N", 78, 12},        {u"O", 79, 12},        {u"P", 80, 12},
    {u"Q", 81, 12},          {u"R", 82, 12},        {u"S", 83, 12},        {u"T", 84, 12},
    {u"U", 85, 12},          {u"V", 86, 12},        {u"W", 87, 12},        {u"X", 88, 12},
    {u"Y", 89, 12},          {u"Z", 90, 12},        {u"XButton1", 5, 1},   {u"XButton2", 6, 1},
};

bool SameSymbol(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Leading decimal integer as the C library's atoi reads it (blanks, a sign,
// digits); 0 for none, and clamped to the int range.
int LeadingInt(std::u16string_view text)
{
    const std::string ascii = toUtf8(text);
    const long long v = std::strtoll(ascii.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

std::u16string KeyLineName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "Key%03d", i);
    return toUtf16(name);
}

constexpr uint8_t kPlain = kAccelVirtualKey | kAccelNoInvert;

} // namespace

int CkProfileIdInfo::Load()
{
    Version = kCommandTableVersion;
    for (const CommandRow& row : kCommandRows) {
        Ids.push_back(row.id);
        Names.emplace_back(row.symbol);
    }
    return 1;
}

std::optional<uint32_t> CkProfileIdInfo::Find(std::u16string_view symbol) const
{
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameSymbol(Names[i], symbol))
            return Ids[i];
    return std::nullopt;
}

std::u16string CkProfileIdInfo::NameOf(uint32_t id) const
{
    for (size_t i = 0; i < Ids.size(); ++i)
        if (Ids[i] == id)
            return Names[i];
    return {};
}

void CkProfileMenuKey::Load()
{
    if (!Commands)
        return;
    CkPFile file;
    file.Path = Path;
    file.SearchFromStart = 1;
    if (!file.Load())
        return;

    const auto version = file.FindValue(file.FindSection(u"MixMenu"), u"MixMenuK_Ver");
    const int stated = version ? LeadingInt(*version) : 0;
    Version = kKeyboardMapVersion;
    if (stated != 0 && stated != kKeyboardMapVersion)
        return; // a map of another version: the built-in shortcuts serve

    Records.clear();
    const int32_t keys = file.FindSection(u"MixKey");
    const auto count = file.FindValue(keys, u"KeyNum");
    const int lines = std::min<int>(count ? LeadingInt(*count) : 0, kMaxLines);
    for (int i = 0; i < lines; ++i) {
        const auto line = file.FindValue(keys, KeyLineName(i));
        if (!line || line->empty())
            continue;
        const size_t first = line->find(u',');
        const size_t second = first == std::u16string::npos ? first : line->find(u',', first + 1);
        if (second == std::u16string::npos)
            continue;
        const auto id = Commands->Find(std::u16string_view(*line).substr(0, first));
        if (!id)
            continue;
        const int code = LeadingInt(std::u16string_view(*line).substr(first + 1));
        if (code == 0)
            continue;
        // Alt, Ctrl, Shift, virtual key, as "%d,%d,%d,%d" reads them: the
        // flags after one that does not read stay 0.
        int flags[4] = {0, 0, 0, 0};
        const std::string rest = toUtf8(std::u16string_view(*line).substr(second + 1));
        const char* at = rest.c_str();
        for (int& flag : flags) {
            char* end = nullptr;
            const long long v = std::strtoll(at, &end, 10);
            if (end == at)
                break;
            flag = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
            if (*end != ',')
                break;
            at = end + 1;
        }
        const int alt = flags[0], ctrl = flags[1], shift = flags[2], virt = flags[3];
        AccelRecord r;
        r.flags = kAccelNoInvert;
        if (alt)
            r.flags |= kAccelAlt;
        if (ctrl)
            r.flags |= kAccelControl;
        if (shift)
            r.flags |= kAccelShift;
        if (virt)
            r.flags |= kAccelVirtualKey;
        r.key = static_cast<uint16_t>(code);
        r.command = static_cast<uint16_t>(*id);
        Records.push_back(r);
    }
    fromFile_ = Records.size();
    Records.push_back({kPlain, 27, 33482}); // Escape: ID_SELECT_ESCAPE
    Records.push_back({kPlain, 13, 33024}); // Enter: ID_ENTERKEY_DOWN
}

bool CkProfileMenuKey::Save(const std::filesystem::path& path) const
{
    CkProfile out(path);
    bool ok = out.ClearSection(u"MixMenu");
    ok = out.ClearSection(u"MixKey") && ok;
    ok = out.WriteInt(u"MixMenu", u"MixMenuK_Ver", kKeyboardMapVersion) && ok;
    std::vector<std::u16string> lines;
    for (size_t i = 0; i < fromFile_ && i < Records.size(); ++i) {
        const AccelRecord& r = Records[i];
        const std::u16string symbol = Commands ? Commands->NameOf(r.command) : std::u16string();
        if (symbol.empty())
            continue;
        char tail[64];
        std::snprintf(tail, sizeof tail, ",%u,%d,%d,%d,%d", r.key, (r.flags & kAccelAlt) ? 1 : 0,
                      (r.flags & kAccelControl) ? 1 : 0, (r.flags & kAccelShift) ? 1 : 0,
                      (r.flags & kAccelVirtualKey) ? 1 : 0);
        lines.push_back(symbol + toUtf16(tail));
    }
    ok = out.WriteInt(u"MixKey", u"KeyNum", static_cast<int>(lines.size())) && ok;
    for (size_t i = 0; i < lines.size(); ++i)
        ok = out.WriteString(u"MixKey", KeyLineName(static_cast<int>(i)).c_str(), lines[i]) && ok;
    return ok;
}

std::u16string ShortcutMenuText(std::u16string_view itemText, std::u16string_view shortcut)
{
    const size_t tab = itemText.find(u'\t');
    return std::u16string(itemText.substr(0, tab)) + u"\t" + std::u16string(shortcut);
}

std::u16string CjxKeyManager::KeyName(const AccelRecord& record, bool withModifiers)
{
    std::u16string name;
    if (withModifiers) {
        if (record.flags & kAccelShift)
            name += u"Shift+";
        if (record.flags & kAccelControl)
            name += u"Ctrl+";
        if (record.flags & kAccelAlt)
            name += u"Alt+";
    }
    for (const KeyRow& row : kKeyRows)
        if (row.code == record.key) {
            name += row.name;
            break;
        }
    return name;
}

void CjxKeyManager::AddKey(const AccelRecord& record, bool withModifiers)
{
    Entries.push_back({record, KeyName(record, withModifiers)});
}

const std::vector<AccelRecord>& CjxKeyManager::BuiltInShortcuts()
{
    constexpr uint8_t kS = kPlain | kAccelShift, kC = kPlain | kAccelControl,
                      kA = kPlain | kAccelAlt;
    static const std::vector<AccelRecord> table = {
        {kPlain, 112, 57670}, {kA, 8, 57643},      {kPlain, 46, 33351}, {kS, 46, 57635},
        {kPlain, 40, 33011},  {kC, 40, 33023},     {kPlain, 27, 33482}, {kPlain, 36, 33851},
        {kPlain, 45, 33795},  {kC, 45, 57634},     {kS, 45, 57637},     {kPlain, 37, 33012},
        {kC, 37, 33020},      {kPlain, 34, 33853}, {kPlain, 33, 33852}, {kPlain, 13, 33024},
        {kPlain, 39, 33013},  {kC, 39, 33021},     {kA, 32, 34003},     {kPlain, 38, 33010},
        {kC, 38, 33022},      {kC, 65, 33481},     {kC, 67, 57634},     {kC, 78, 57600},
        {kC, 79, 57601},      {kC, 80, 57607},     {kC, 82, 33847},     {kC, 83, 57603},
        {kC, 86, 57637},      {kC, 87, 33851},     {kC, 88, 57635},     {kC, 89, 57644},
        {kC, 90, 57643},      {kS, 112, 57669},
    };
    return table;
}

std::optional<std::vector<AccelRecord>> CjxKeyManager::BuildAccelTable(const CkProfileMenuKey& map)
{
    if (!Entries.empty())
        return std::nullopt;
    const std::vector<AccelRecord>& source = map.Records.empty() ? BuiltInShortcuts() : map.Records;
    for (const AccelRecord& r : source)
        AddKey(r);
    return source;
}

void CjxKeyManager::OrderEntries()
{
    // Every combination the menus may show, command 0 until an entry takes it.
    std::vector<CjxKeyEntry> all;
    auto addAll = [&](uint8_t mask, uint8_t flags) {
        for (const KeyRow& row : kKeyRows)
            if (row.combos & mask)
                all.push_back({{flags, row.code, 0}, {}});
    };
    addAll(1, kPlain);
    addAll(4, kPlain | kAccelControl);
    addAll(2, kPlain | kAccelShift);
    addAll(6, kPlain | kAccelControl | kAccelShift);

    for (const CjxKeyEntry& e : Entries) {
        bool placed = false;
        for (CjxKeyEntry& slot : all)
            if (slot.record.key == e.record.key && slot.record.flags == e.record.flags) {
                slot.record.command = e.record.command;
                placed = true;
                break;
            }
        if (!placed)
            all.push_back(e);
    }
    Entries.clear();
    for (const CjxKeyEntry& slot : all)
        if (slot.record.command != 0)
            AddKey(slot.record);
}

void CjxKeyManager::ApplyToItems(MenuModel& menu)
{
    for (int i = 0; i < menu.ItemCount(); ++i) {
        if (MenuModel* sub = menu.SubMenu(i)) {
            ApplyToItems(*sub);
            continue;
        }
        const uint32_t command = menu.CommandAt(i);
        for (const CjxKeyEntry& e : Entries)
            if (command != 0 && e.record.command == command) {
                menu.SetTextAt(i, ShortcutMenuText(menu.TextAt(i), e.name));
                break;
            }
    }
}

void CjxKeyManager::ApplyToMenu(MenuModel& menu)
{
    OrderEntries();
    ApplyToItems(menu);
}
