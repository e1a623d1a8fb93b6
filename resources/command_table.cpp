/*
 * Holds the fixed tables of commands, default keys and command images, and joins them with the
 * resource strings into one row per command. The commands come from two macro lists expanded at
 * compile time, where a repeated id stops the build. The first call to CommandTable builds the
 * rows, and later calls return the same ones. FindCommand searches those rows, so it can trigger
 * the building too, while CommandImages and DefaultShortcuts give out the constant arrays directly
 * and load no strings. The tables do not change once built, so returned spans and pointers stay
 * valid until static objects are destroyed at exit.
 */
#include "resources/command_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "resources/strings.h"

namespace {

// The part of a row that is known at compile time. The name is a view of a string literal and owns
// nothing; keyMap records which of the two macro lists the entry came from.
struct ListedCommand {
    CommandId id;
    std::u16string_view name;
    bool keyMap;
};

// clang-format off
#define TM_KEY_MAP_ROW(name, id) {name, u## #name, true},
// Each list entry supplies its name twice, once as the identifier that gives the id and once
// turned into text, so the two cannot drift apart. An entry FOO becomes {FOO, u"FOO", false}. The
// second macro argument is not used here, and the trailing comma lets the expanded entries follow
// one another.
#define TM_OTHER_ROW(name, id) {name, u## #name, false},
// Key-map commands come first and the others after them, each group in the order of its list.
// makeRows keeps this order, so it is also the order callers of CommandTable see.
constexpr ListedCommand kListed[] = {
    TM_KEY_MAP_COMMANDS(TM_KEY_MAP_ROW)
    TM_OTHER_COMMANDS(TM_OTHER_ROW)
};
#undef TM_KEY_MAP_ROW
#undef TM_OTHER_ROW
// clang-format on

constexpr bool idsDistinct()
{
    // The ids are copied because the constant list itself cannot be sorted. The array takes its
    // size from the list, so a command added to either macro list is checked without a change
    // here.
    std::array<uint32_t, std::size(kListed)> ids{};
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = kListed[i].id;
    // Sorting puts equal ids side by side, so comparing neighbours is enough: 5, 3, 5 becomes 3,
    // 5, 5 and the pair of fives is found. If no neighbours are equal, the search reaches the end
    // and the ids are distinct.
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}
// FindCommand stops at the first row with an id, so a second command with the same id could never
// be found through it. The check makes such an entry a compile error.
static_assert(idsDistinct(), "a command id has two names");

// The built-in accelerator table; the first of two records with the same
// keys would win, and the menus show a command's keys in their own order.
constexpr Shortcut kDefaultShortcuts[] = {
    {kNoModifier, Key::F1, ID_HELP},
    {kAltModifier, Key::Back, ID_EDIT_UNDO},
    {kNoModifier, Key::Delete, ID_EDIT_DELETE},
    {kShiftModifier, Key::Delete, ID_EDIT_CUT},
    {kNoModifier, Key::Down, ID_SCROLL_DOWN},
    {kCtrlModifier, Key::Down, CMD_CTRL_DOWN},
    {kNoModifier, Key::Escape, ID_SELECT_ESCAPE},
    {kNoModifier, Key::Home, ID_ZOOM_ALL},
    {kNoModifier, Key::Insert, CMD_POINT_MODE_CYCLE},
    {kCtrlModifier, Key::Insert, ID_EDIT_COPY},
    {kShiftModifier, Key::Insert, ID_EDIT_PASTE},
    {kNoModifier, Key::Left, ID_SCROLL_LEFT},
    {kCtrlModifier, Key::Left, CMD_CTRL_LEFT},
    {kNoModifier, Key::PageDown, ID_ZOOM_OUT},
    {kNoModifier, Key::PageUp, ID_ZOOM_IN},
    {kNoModifier, Key::Enter, ID_ENTERKEY_DOWN},
    {kNoModifier, Key::Right, ID_SCROLL_RIGHT},
    {kCtrlModifier, Key::Right, CMD_CTRL_RIGHT},
    {kAltModifier, Key::Space, CMD_ALT_SPACE},
    {kNoModifier, Key::Up, ID_SCROLL_UP},
    {kCtrlModifier, Key::Up, CMD_CTRL_UP},
    {kCtrlModifier, Key::A, ID_SELECT_ALL},
    {kCtrlModifier, Key::C, ID_EDIT_COPY},
    {kCtrlModifier, Key::N, ID_FILE_NEW},
    {kCtrlModifier, Key::O, ID_FILE_OPEN},
    {kCtrlModifier, Key::P, ID_FILE_PRINT},
    {kCtrlModifier, Key::R, ID_VIEW_REDRAW},
    {kCtrlModifier, Key::S, ID_FILE_SAVE},
    {kCtrlModifier, Key::V, ID_EDIT_PASTE},
    {kCtrlModifier, Key::W, ID_ZOOM_ALL},
    {kCtrlModifier, Key::X, ID_EDIT_CUT},
    {kCtrlModifier, Key::Y, ID_EDIT_REDO},
    {kCtrlModifier, Key::Z, ID_EDIT_UNDO},
    {kShiftModifier, Key::F1, ID_CONTEXT_HELP},
};

// clang-format off
constexpr CommandImage kCommandImages[] = {
    {ID_FILE_NEW, u"file_new"},
    {ID_FILE_OPEN, u"file_open"},
    {ID_FILE_SAVE, u"file_save"},
    {ID_SAVE_TMP, u"save_tmp"},
    {ID_LOAD_TMP, u"load_tmp"},
    {ID_FILE_PRINT, u"file_print"},
    {ID_FILE_PRINT_PREVIEW, u"file_print_preview"},
    {ID_EDIT_CUT, u"edit_cut"},
    {ID_EDIT_DELETE, u"edit_delete"},
    {ID_EDIT_RS_ERASE, u"edit_rs_erase"},
    {ID_EDIT_PASTE, u"edit_paste"},
    {ID_EDIT_TRACKER, u"edit_tracker"},
    {CMD_EDIT_VECTOR_TEXT, u"cmd_edit_vector_text"},
    {ID_EDIT_UNDO, u"edit_undo"},
    {ID_EDIT_REDO, u"edit_redo"},
    {ID_EDIT_GROUP, u"edit_group"},
    {ID_EDIT_UNGROUP, u"edit_ungroup"},
    {ID_INPUT_DXF, u"input_dxf"},
    {ID_EDIT_PROPERTY, u"edit_property"},
    {ID_ZOOM_ALL, u"zoom_all"},
    {ID_ZOOM_IN, u"zoom_in"},
    {ID_ZOOM_OUT, u"zoom_out"},
    {ID_ZOOM_RECT, u"zoom_rect"},
    {ID_VIEW_REDRAW, u"view_redraw"},
    {ID_VIEW_GUIDE, u"view_guide"},
    {33801, u"lwidth_combo"},
    {33803, u"ltype_combo"},
    {ID_OPTION_LTYPE, u"option_ltype"},
    {33804, u"layer_combo"},
    {ID_LAYER_IMAGE, u"layer_image"},
    {33782, u"layer_add"},
    {33780, u"cmd_33780"},
    {ID_LAYER_MOVE, u"layer_move"},
    {ID_LAYER_COPY, u"layer_copy"},
    {ID_CALC_LENGTH, u"calc_length"},
    {ID_CALC_MLENGTH, u"calc_mlength"},
    {ID_CALC_ANGLE, u"calc_angle"},
    {ID_CALC_AREA, u"calc_area"},
    {ID_MODIFY_AREA, u"modify_area"},
    {ID_EDIT_V2R, u"edit_v2r"},
    {ID_MODIFY_VEC_TEXT, u"modify_vec_text"},
    {ID_MODIFY_STR_AREA, u"modify_str_area"},
    {ID_MODIFY_RESIZE, u"modify_resize"},
    {ID_EDIT_EDGE, u"edit_edge"},
    {ID_MODIFY_INVERT, u"modify_invert"},
    {ID_MODIFY_WARPING, u"modify_warping"},
    {ID_MODIFY_WARPING2, u"modify_warping2"},
    {33762, u"cmd_33762"},
    {ID_MODIFY_HORLINE, u"modify_horline"},
    {ID_MODIFY_VERTLINE, u"modify_vertline"},
    {ID_OPTION_PMODEONOFF, u"option_pmodeonoff"},
    {ID_OPTION_PMODESET, u"option_pmodeset"},
    {ID_INPUT_LINETO, u"input_lineto"},
    {ID_INPUT_LINE, u"input_line"},
    {ID_INPUT_LINE_PT, u"input_line_pt"},
    {ID_INPUT_LINE_2T, u"input_line_2t"},
    {ID_INPUT_RECTWH, u"input_rectwh"},
    {ID_INPUT_RECT, u"input_rect"},
    {ID_INPUT_RECT3P, u"input_rect3p"},
    {ID_INPUT_POLYGON, u"input_polygon"},
    {ID_INPUT_PALINE, u"input_paline"},
    {ID_INPUT_ARC_RAD, u"input_arc_rad"},
    {ID_INPUT_ARC_PNT, u"input_arc_pnt"},
    {ID_INPUT_ARC_PT, u"input_arc_pt"},
    {ID_INPUT_ARC_R2P, u"input_arc_r2p"},
    {ID_INPUT_ARC_R2T, u"input_arc_r2t"},
    {ID_INPUT_ARC_RT, u"input_arc_rt"},
    {ID_INPUT_ARC_2PD, u"input_arc_2pd"},
    {ID_INPUT_ARC_2P, u"input_arc_2p"},
    {ID_INPUT_ARC_3P, u"input_arc_3p"},
    {ID_INPUT_ARC_2PT, u"input_arc_2pt"},
    {ID_INPUT_ARC_2TP, u"input_arc_2tp"},
    {ID_INPUT_ARC_3T, u"input_arc_3t"},
    {ID_INPUT_CIRCLE_RAD, u"input_circle_rad"},
    {ID_INPUT_CIRCLE_PNT, u"input_circle_pnt"},
    {ID_INPUT_CIRCLE_PT, u"input_circle_pt"},
    {ID_INPUT_CIRCLE_R2P, u"input_circle_r2p"},
    {ID_INPUT_CIRCLE_R2T, u"input_circle_r2t"},
    {ID_INPUT_CIRCLE_RT, u"input_circle_rt"},
    {ID_INPUT_CIRCLE_2P, u"input_circle_2p"},
    {ID_INPUT_CIRCLE_3P, u"input_circle_3p"},
    {ID_INPUT_CIRCLE_2PT, u"input_circle_2pt"},
    {ID_INPUT_CIRCLE_2TP, u"input_circle_2tp"},
    {ID_INPUT_CIRCLE_3T, u"input_circle_3t"},
    {ID_INPUT_DIMN, u"input_dimn"},
    {ID_INPUT_DIMNV, u"input_dimnv"},
    {ID_INPUT_DIMNF, u"input_dimnf"},
    {ID_INPUT_DIMA, u"input_dima"},
    {ID_INPUT_DIMR, u"input_dimr"},
    {ID_INPUT_DIMK, u"input_dimk"},
    {ID_INPUT_DIMD, u"input_dimd"},
    {ID_INPUT_DIMC, u"input_dimc"},
    {ID_INPUT_DIML, u"input_diml"},
    {ID_INPUT_DIMB, u"input_dimb"},
    {ID_INPUT_DIMM, u"input_dimm"},
    {ID_INPUT_GUIDE_CROSS_SINGLE, u"input_guide_cross_single"},
    {ID_INPUT_GUIDE_HORIZON_SINGLE, u"input_guide_horizon_single"},
    {ID_INPUT_GUIDE_VERTICAL_SINGLE, u"input_guide_vertical_single"},
    {ID_INPUT_GUIDE_BASEVERT_SINGLE, u"input_guide_basevert_single"},
    {ID_INPUT_GUIDE_ANGLE_SINGLE, u"input_guide_angle_single"},
    {ID_INPUT_GUIDE_BASE_SINGLE, u"input_guide_base_single"},
    {ID_INPUT_GUIDE_POINT_SINGLE, u"input_guide_point_single"},
    {ID_INPUT_GUIDE_TATCH_SINGLE, u"input_guide_tatch_single"},
    {ID_INPUT_GUIDE_2TATCH_SINGLE, u"input_guide_2tatch_single"},
    {ID_DELETE_GUIDE_ALL, u"delete_guide_all"},
    {ID_INPUT_OVAL_3P, u"input_oval_3p"},
    {ID_INPUT_EARC_3P, u"input_earc_3p"},
    {ID_INPUT_POLYLINE, u"input_polyline"},
    {ID_INPUT_FILL, u"input_fill"},
    {ID_INPUT_OFFSET, u"input_offset"},
    {ID_INPUT_CHAR, u"input_char"},
    {ID_INPUT_CLOUD, u"input_cloud"},
    {ID_SELECT_RSMODE, u"select_rsmode"},
    {ID_SELECT_SPECKLE, u"select_speckle"},
    {ID_SELECT_LINE, u"select_line"},
    {ID_SELECT_ARC, u"select_arc"},
    {ID_SELECT_CIRCLE, u"select_circle"},
    {ID_SELECT_STR_RECT, u"select_str_rect"},
    {ID_SELECT_STR_LINE, u"select_str_line"},
    {ID_SELECT_ALL, u"select_all"},
    {ID_SELECT_CLEAR, u"select_clear"},
    {ID_SELECT_OBJECT, u"select_object"},
    {ID_SELECT_CROSS, u"select_cross"},
    {ID_SELECT_RECT, u"select_rect"},
    {ID_SELECT_POLYGON, u"select_polygon"},
    {ID_SELECT_FILTERSET, u"select_filterset"},
    {ID_EDIT_ROTATE, u"edit_rotate"},
    {ID_EDIT_ROTATE_FREE, u"edit_rotate_free"},
    {ID_EDIT_ROTATE_90L, u"edit_rotate_90l"},
    {ID_EDIT_ROTATE_90R, u"edit_rotate_90r"},
    {ID_EDIT_REVER_UL, u"edit_rever_ul"},
    {ID_EDIT_REVER_UL_ENT, u"edit_rever_ul_ent"},
    {ID_EDIT_REVER_LR, u"edit_rever_lr"},
    {ID_EDIT_REVER_LR_ENT, u"edit_rever_lr_ent"},
    {ID_EDIT_COPY, u"edit_copy"},
    {ID_EDIT_COPY_NEW, u"edit_copy_new"},
    {ID_EDIT_COPY_FREE, u"edit_copy_free"},
    {ID_EDIT_COPY_VMIRROR, u"edit_copy_vmirror"},
    {ID_EDIT_COPY_HMIRROR, u"edit_copy_hmirror"},
    {ID_EDIT_COPY_2PMIRROR, u"edit_copy_2pmirror"},
    {ID_EDIT_COPY_ARRAY, u"edit_copy_array"},
    {ID_EDIT_COPY_RATE, u"edit_copy_rate"},
    {ID_EDIT_COPY_2P, u"edit_copy_2p"},
    {ID_EDIT_MOVE_NEW, u"edit_move_new"},
    {ID_EDIT_MOVE_FREE, u"edit_move_free"},
    {ID_EDIT_MOVE_VMIRROR, u"edit_move_vmirror"},
    {ID_EDIT_MOVE_HMIRROR, u"edit_move_hmirror"},
    {ID_EDIT_MOVE_2PMIRROR, u"edit_move_2pmirror"},
    {ID_EDIT_MOVE_2P, u"edit_move_2p"},
    {ID_EDIT_MOVE_RATE, u"edit_move_rate"},
    {33743, u"modify_radius"},
    {ID_MODIFY_POINT_MOVE, u"modify_point_move"},
    {ID_MODIFY_POINT_MOVE_ENT, u"modify_point_move_ent"},
    {ID_MODIFY_POINT_MOVE_RANG, u"modify_point_move_rang"},
    {ID_MODIFY_POINT_MOVE_HORI, u"modify_point_move_hori"},
    {ID_MODIFY_POINT_MOVE_VERT, u"modify_point_move_vert"},
    {ID_MODIFY_POINT_MOVE_EXP, u"modify_point_move_exp"},
    {ID_MODIFY_ANG_PROCESS, u"modify_ang_process"},
    {ID_MODIFY_POLYLINK, u"modify_polylink"},
    {ID_MODIFY_POLYCUT, u"modify_polycut"},
    {ID_MODIFY_POLYLINE, u"modify_polyline"},
    {ID_MODIFY_POLYHEIGHT, u"modify_polyheight"},
    {ID_MODIFY_PARAM_AUTO, u"modify_param_auto"},
    {ID_MODIFY_PARAM, u"modify_param"},
    {ID_MODIFY_PARAMV, u"modify_paramv"},
    {ID_MODIFY_PARAMF, u"modify_paramf"},
    {ID_EDIT_CLIPENT_DEL, u"edit_clipent_del"},
    {ID_EDIT_CLIPENT_SECTDEL, u"edit_clipent_sectdel"},
    {ID_MODIFY_ALIGN_LEFT, u"modify_align_left"},
    {ID_MODIFY_ALIGN_CENTER, u"modify_align_center"},
    {ID_MODIFY_ALIGN_RIGHT, u"modify_align_right"},
    {ID_MODIFY_ALIGN_TOP, u"modify_align_top"},
    {ID_MODIFY_ALIGN_MIDDLE, u"modify_align_middle"},
    {ID_MODIFY_ALIGN_BOTTOM, u"modify_align_bottom"},
    {ID_INPUT_DIMOH, u"input_dimoh"},
    {ID_INPUT_DIMOV, u"input_dimov"},
    {ID_INPUT_DIMOF, u"input_dimof"},
    {ID_EDIT_OCRTEXT, u"edit_ocrtext"},
    {ID_MODIFY_ARC2CIRC, u"modify_arc2circ"},
    {ID_INPUT_SPLINE, u"input_spline"},
    {ID_MODIFY_POLY2SP, u"modify_poly2sp"},
    {ID_MODIFY_LINE2SP, u"modify_line2sp"},
    {ID_INPUT_DIM_LENGTH_H, u"input_dim_length_h"},
    {ID_INPUT_DIM_LENGTH_V, u"input_dim_length_v"},
    {ID_INPUT_DIM_LENGTH_F, u"input_dim_length_f"},
    {ID_INPUT_DIM_DIAMETER, u"input_dim_diameter"},
    {ID_INPUT_DIM_RADIUS, u"input_dim_radius"},
    {ID_INPUT_DIM_ANGLE, u"input_dim_angle"},
    {ID_INPUT_DIM_RUN, u"input_dim_run"},
    {ID_DISP_ORDER_FRONT, u"disp_order_front"},
    {ID_DISP_ORDER_END, u"disp_order_end"},
    {ID_DISP_ORDER_ENT_FRONT, u"disp_order_ent_front"},
    {ID_DISP_ORDER_ENT_END, u"disp_order_ent_end"},
    {ID_FILE_CONV, u"file_conv"},
    {ID_INPUT_PENSKETCH, u"input_pensketch"},
    {ID_EDIT_RESOLVEDIM, u"edit_resolvedim"},
    // Beyond the strips' 196 images: the line-type change beside its combo.
    {CMD_LINE_TYPE_CHANGE, u"cmd_line_type_change"},
};
// clang-format on

std::u16string_view imageName(uint32_t id)
{
    // A plain search from the top: if an id stood in the image table twice, the first entry would
    // win. Unlike the command list, this table has no compile-time check for repeated ids.
    for (const CommandImage& image : kCommandImages)
        if (image.command == id)
            return image.name;
    // Having no image is a normal case and not an error. ID_HELP, for instance, has no entry above
    // and gets an empty name.
    return {};
}

// Makes one row for each listed command by fetching its menu text and status string and searching
// the image table. The work is a full search per command, which is acceptable because CommandTable
// runs it only once.
std::vector<CommandRow> makeRows()
{
    std::vector<CommandRow> rows;
    // The number of rows is known beforehand, so the vector allocates once and does not move rows
    // while it fills.
    rows.reserve(std::size(kListed));
    for (const ListedCommand& c : kListed) {
        const std::u16string_view status = LoadString(c.id);
        // One resource string carries both texts, split at the first newline. "Saves the
        // drawing\nSave" has it at position 17, so the status text is the 17 characters before it
        // and the tip is "Save". A further newline would stay in the tip.
        const size_t tip = status.find(u'\n');
        // Without a newline, substr(0, npos) gives the whole string as status text. The tip needs
        // its own test, because npos + 1 wraps round to 0 and would repeat the whole status text
        // as the tip. A newline at the very end is harmless and gives an empty tip.
        rows.push_back(
            {c.id, c.name, c.keyMap, MenuText(c.id), status.substr(0, tip),
             tip == std::u16string_view::npos ? std::u16string_view() : status.substr(tip + 1),
             imageName(c.id)});
    }
    return rows;
}

} // namespace

std::span<const CommandRow> CommandTable()
{
    // Built on the first call and not during program start-up, so the strings must be loadable by
    // the time someone first asks for the table. The language makes this initialisation happen
    // once even if several threads call together. Since the vector is constant afterwards, its
    // rows never move.
    static const std::vector<CommandRow> rows = makeRows();
    return rows;
}

const CommandRow* FindCommand(uint32_t id)
{
    // Searches the shared rows in order and builds them first if no one has asked for them yet.
    // The result points into the static table, so the caller must not free it but may keep it.
    for (const CommandRow& row : CommandTable())
        if (row.id == id)
            return &row;
    // An id outside the two macro lists ends here, even if it has an entry in the image table or a
    // default key, so callers must test for null.
    return nullptr;
}

std::span<const CommandImage> CommandImages()
{
    // Gives the entries in the order written, whether or not a listed command has the id.
    // CommandTable goes the other way and shows an image only for a listed command.
    return kCommandImages;
}

std::span<const Shortcut> DefaultShortcuts()
{
    // The order is part of the data and must survive any copying or filtering. A command can have
    // several records: ID_EDIT_UNDO has Alt+Back before Ctrl+Z, and ID_EDIT_COPY has Ctrl+Insert
    // before Ctrl+C, so a caller that wants all the keys of a command must read on after the first
    // match.
    return kDefaultShortcuts;
}
