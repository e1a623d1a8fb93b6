/*
 * Keeps the built-in toolbars, fly-out groups, command images and control widths as constant
 * tables, answers look-ups in them, and turns a descriptor into the choice of button to create. It
 * also stores state bytes in the profile as hex text, cut into numbered parts beside their count.
 * The Add functions only queue changes, so that a caller can join several in one write; the Save
 * functions queue and write at once. The fixed-position flag lives here in memory, and loading,
 * setting and saving it all work on that one value.
 */
#include "dialogs/model/toolbar_layout.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platform/profile.h"

namespace {

// CreateToolbarButton returns early for command 0, before it looks at any flags.
constexpr ToolbarDescriptor kSep{0, 0};

// Packs the group toolbar's id into the flags, from which CreateToolbarButton reads it back with
// GroupToolbarId. In the tables below the command is the first one of that group: group(34030,
// 173) goes with kOrderGroup, which starts with 34030. Keep the two in step when a group is
// reordered.
constexpr ToolbarDescriptor group(uint32_t command, uint32_t groupId)
{
    return {command, GroupButtonFlags(groupId)};
}

// --- Default toolbars -------------------------------------------------------

// Edit: files, print, clipboard, undo, groups, DXF, clipped entities,
// properties, display order and alignment.
constexpr ToolbarDescriptor kEditBar[] = {
    {57600}, {57601}, {57603},           {34029},           kSep,    kSep,    {57607}, {57609},
    kSep,    {57635}, {33351},           {33388},           {57637}, {33389}, kSep,    {57643},
    {57644}, kSep,    {33384},           {33385},           kSep,    {33613}, {33391}, {33392},
    {33390}, kSep,    group(34030, 173), group(33766, 171),
};
// View: zoom, redraw, guides, point mode.
constexpr ToolbarDescriptor kViewBar[] = {
    {33851}, {33852}, {33853}, {33854}, {33847}, {33838}, {33800}, {33805},
};
// Image edit.
constexpr ToolbarDescriptor kImageEditBar[] = {
    {33740}, {33387}, {33764}, {33763}, {33765}, {33737}, {33738},
};
// Line width and line type.
constexpr ToolbarDescriptor kLineTypeBar[] = {
    {kLineWidthCombo, 0x00160101},
    {kLineTypeCombo, 0x00160301},
    {33742},
    {33808},
};
constexpr ToolbarDescriptor kLayerBar[] = {
    {kLayerCombo, 0x00160301},
    {33785},
    {33783},
    {33784},
};
constexpr ToolbarDescriptor kSelectBar[] = {
    {33487}, {33488}, kSep,    {33454}, {33455}, {33456}, {33462}, {33463},
    {33481}, {33483}, {33457}, {33453}, {33458}, {33460}, kSep,    {33491},
};
constexpr ToolbarDescriptor kModifyBar[] = {
    group(33744, 170), {33750}, {33752}, {33755}, kSep, {33761}, {33751}, kSep,
    {34028},           {33758}, {33759}, {33760}, kSep, {33772}, {34023}, {34026},
};
// Holds nothing but group buttons, so without the group toolbars 167 to 169 each of them would
// come out as a separator.
constexpr ToolbarDescriptor kRotateCopyBar[] = {
    group(33376, 167),
    group(57634, 168),
    group(33369, 169),
};
constexpr ToolbarDescriptor kDrawBar[] = {
    group(33522, 161), group(33541, 163), group(33561, 162), group(33580, 164),
    {33610},           group(33590, 165), group(33620, 172), group(33664, 166),
};
constexpr ToolbarDescriptor kMeasureBar[] = {
    {33700},
    {33703},
    {33701},
    {33702},
};
constexpr ToolbarDescriptor kConvertBar[] = {
    {33732}, {33386}, {33753}, {33756}, {33393},
};

// The fourth value of a row is 0 or the id of the row directly above, which is why 146 stands
// after 150 here. When a row moves, the value in the row that follows it has to change too. The
// two bars that hold combos, 143 and 144, are the ones limited to kDockTopBottom.
constexpr DefaultToolbar kDefaultToolbars[] = {
    {140, u"編集ツールバー", ToolbarSide::Top, 0, kDockAny, kEditBar},
    {141, u"表示ツールバー", ToolbarSide::Top, 140, kDockAny, kViewBar},
    {142, u"イメージ編集ツールバー", ToolbarSide::Top, 141, kDockAny, kImageEditBar},
    {143, u"線種ツールバー", ToolbarSide::Top, 0, kDockTopBottom, kLineTypeBar},
    {144, u"レイヤツールバー", ToolbarSide::Top, 143, kDockTopBottom, kLayerBar},
    {145, u"選択ツールバー", ToolbarSide::Top, 144, kDockAny, kSelectBar},
    {148, u"変形ツールバー", ToolbarSide::Left, 0, kDockAny, kModifyBar},
    {149, u"回転コピーツールバー", ToolbarSide::Left, 148, kDockAny, kRotateCopyBar},
    {150, u"描画ツールバー", ToolbarSide::Left, 149, kDockAny, kDrawBar},
    {146, u"計測ツールバー", ToolbarSide::Top, 150, kDockAny, kMeasureBar},
    {147, u"変換ツールバー", ToolbarSide::Top, 146, kDockAny, kConvertBar},
};

// --- Fly-out groups ---------------------------------------------------------

constexpr ToolbarDescriptor kLineGroup[] = {
    {33522}, {33521}, {33523}, {33524}, {33526}, {33525}, {33532}, {33527}, {33529},
};
constexpr ToolbarDescriptor kCircleGroup[] = {
    {33541}, {33542}, {33540}, {33543}, {33544}, {33545},
    {33546}, {33547}, {33548}, {33549}, {33550},
};
constexpr ToolbarDescriptor kArcGroup[] = {
    {33561}, {33562}, {33560}, {33563}, {33564}, {33565},
    {33571}, {33566}, {33567}, {33569}, {33570}, {33568},
};
constexpr ToolbarDescriptor kEllipseGroup[] = {
    {33580}, {33581}, {33528}, {33531}, {33611}, {33612}, {33530}, {33614},
};
constexpr ToolbarDescriptor kDimensionGroup[] = {
    {33590}, {33591}, {33592}, {33602}, {33603}, {33604}, {33593},
    {33594}, {33595}, {33596}, {33601}, {33597}, {33598}, {33600},
};
// The only group table with a separator in it, so code that walks a group must expect command 0.
constexpr ToolbarDescriptor kDimensionPartGroup[] = {
    {33620}, {33621}, {33622}, {33623}, {33624}, {33625}, {33626}, kSep, {33394},
};
constexpr ToolbarDescriptor kGuideGroup[] = {
    {33664}, {33662}, {33663}, {33668}, {33666}, {33667}, {33665}, {33669}, {33670}, {33690},
};
constexpr ToolbarDescriptor kRotateGroup[] = {
    {33376}, {33377}, {33378}, {33379}, {33380}, {33381}, {33382}, {33383},
};
constexpr ToolbarDescriptor kCopyGroup[] = {
    {57634}, {33359}, {33358}, {33354}, {33355}, {33356}, {33357}, {33352}, {33353},
};
constexpr ToolbarDescriptor kMoveGroup[] = {
    {33369}, {33368}, {33365}, {33366}, {33367}, {33363}, {33364},
};
constexpr ToolbarDescriptor kPointMoveGroup[] = {
    {33744}, {33745}, {33746}, {33747}, {33748}, {33749},
};
constexpr ToolbarDescriptor kAlignGroup[] = {
    {33766}, {33767}, {33768}, {33769}, {33770}, {33771},
};
constexpr ToolbarDescriptor kOrderGroup[] = {
    {34030},
    {34031},
    {34032},
    {34033},
};

// The ids are the ones given to group() in the toolbar tables. The rows are not in id order, so a
// look-up has to scan them.
constexpr FlyoutGroup kFlyoutGroups[] = {
    {161, u"直線", kLineGroup},          {163, u"円", kCircleGroup},
    {162, u"円弧", kArcGroup},           {164, u"楕円", kEllipseGroup},
    {165, u"寸法", kDimensionGroup},     {172, u"寸法要素", kDimensionPartGroup},
    {166, u"ガイドライン", kGuideGroup}, {167, u"回転", kRotateGroup},
    {168, u"コピー", kCopyGroup},        {169, u"移動", kMoveGroup},
    {170, u"端点移動", kPointMoveGroup}, {171, u"整列", kAlignGroup},
    {173, u"表示順", kOrderGroup},
};

// --- Command images ---------------------------------------------------------

constexpr uint32_t kCommandImages[] = {
    57600, 57601, 57603, 33302, 33303, 57607, 57609, 57635, 33351, 33388, 57637, 33389, 33754,
    57643, 57644, 33384, 33385, 33613, 33390, 33851, 33852, 33853, 33854, 33847, 33838, 33801,
    33803, 33808, 33804, 33785, 33782, 33780, 33783, 33784, 33700, 33703, 33701, 33702, 33732,
    33386, 33753, 33756, 33740, 33387, 33764, 33763, 33765, 33762, 33737, 33738, 33800, 33805,
    33522, 33521, 33523, 33524, 33526, 33525, 33532, 33527, 33529, 33560, 33561, 33562, 33563,
    33564, 33565, 33571, 33566, 33567, 33569, 33570, 33568, 33540, 33541, 33542, 33543, 33544,
    33545, 33546, 33547, 33548, 33549, 33550, 33590, 33591, 33592, 33593, 33594, 33595, 33596,
    33601, 33597, 33598, 33600, 33664, 33662, 33663, 33668, 33666, 33667, 33665, 33669, 33670,
    33690, 33580, 33581, 33528, 33611, 33612, 33610, 33530, 33487, 33488, 33454, 33455, 33456,
    33462, 33463, 33481, 33483, 33457, 33453, 33458, 33460, 33491, 33376, 33377, 33378, 33379,
    33380, 33382, 33381, 33383, 57634, 33359, 33358, 33355, 33354, 33356, 33357, 33353, 33352,
    33369, 33368, 33366, 33365, 33367, 33363, 33364, 33743, 33744, 33745, 33746, 33748, 33749,
    33747, 33755, 33761, 33751, 33750, 33752, 34028, 33758, 33759, 33760, 33391, 33392, 33766,
    33767, 33768, 33769, 33770, 33771, 33602, 33603, 33604, 33393, 33772, 33531, 34023, 34026,
    33620, 33621, 33622, 33623, 33624, 33625, 33626, 34030, 34031, 34032, 34033, 34029, 33614,
    33394, 33742,
};
// The strips' 196 images and, after them, the line-type change's.
static_assert(std::size(kCommandImages) == 197);

// Pairs a command with its position in kCommandImages, because sorting by command would otherwise
// lose the position, which is the image index.
struct ImageEntry {
    uint32_t command;
    int32_t image;
};

// Sorted once on first use; each entry keeps its place in the strips.
const std::array<ImageEntry, std::size(kCommandImages)>& SortedImages()
{
    // A function-local static is initialized once even when threads race to the first call, and
    // the returned reference stays valid afterwards.
    static const auto sorted = [] {
        std::array<ImageEntry, std::size(kCommandImages)> entries{};
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i] = {kCommandImages[i], int32_t(i)};
        // A stable sort keeps equal commands in table order, so if a command were listed twice,
        // the search would find its earlier image.
        std::ranges::stable_sort(entries, {}, &ImageEntry::command);
        return entries;
    }();
    return sorted;
}

// The row with -1 gives the width for commands not listed, and the row with 0 ends the table. A
// new row must stand before the 0 row or ControlWidth never reaches it.
constexpr ControlWidthRecord kControlWidths[] = {
    {int32_t(kLineWidthCombo), 100},
    {int32_t(kLineTypeCombo), 140},
    {int32_t(kLayerCombo), 100},
    {-1, 46},
    {0, 0},
};

// Stays 0 until SetToolbarFixPos or LoadFixPos changes it; AddFixPos stores whatever it holds at
// that moment.
int32_t g_fixPos = 0;

// Two characters make one byte, so a full part carries 2000 bytes. The limit below comes to
// 8388608 / 4000, rounded down to 2097 parts.
constexpr size_t kStatePartChars = 4000;
// No settings file holds more parts than fit in its 16 MiB of UTF-16: a
// larger count is no state of ours, and reading it would take minutes.
constexpr int kMaxStateParts = int((16u << 20) / 2 / kStatePartChars);

// Expects a value from 0 to 15; 11 gives 'B'.
char16_t HexDigit(uint8_t v)
{
    return char16_t(v < 10 ? u'0' + v : u'A' + (v - 10));
}

// Returns -1 for anything that is not a hex digit. Lower case is accepted too, although HexDigit
// writes only upper case.
int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// Builds "Part1", "Part2" and so on. The digits keep these keys apart from "Parts", which holds
// the count in the same section.
std::u16string PartKey(size_t i)
{
    std::u16string key = u"Part";
    for (char c : std::to_string(i))
        key += char16_t(c);
    return key;
}

} // namespace

// A kind above 4 is taken as Plain, so an unknown value never becomes an invalid enumerator and
// CreateToolbarButton goes on to its group and image tests.
DescriptorKind KindOf(uint32_t flags)
{
    const uint32_t kind = flags & ToolbarFlag::kKindMask;
    return kind <= 4 ? DescriptorKind(kind) : DescriptorKind::Plain;
}

// The span views a constant table, so it stays valid for the whole run and the caller owns
// nothing. The same holds for the other table accessors and for the pointers the Find functions
// return.
std::span<const DefaultToolbar> DefaultToolbars()
{
    return kDefaultToolbars;
}

const DefaultToolbar* FindDefaultToolbar(uint32_t id)
{
    for (const DefaultToolbar& bar : kDefaultToolbars)
        if (bar.id == id)
            return &bar;
    return nullptr;
}

std::span<const FlyoutGroup> FlyoutGroups()
{
    return kFlyoutGroups;
}

// Null means that no built-in group has this id, so callers must test the result before using it.
const FlyoutGroup* FindFlyoutGroup(uint32_t id)
{
    for (const FlyoutGroup& g : kFlyoutGroups)
        if (g.id == id)
            return &g;
    return nullptr;
}

std::span<const uint32_t> CommandImageTable()
{
    return kCommandImages;
}

// Binary search in the sorted copy. Command 57600 stands first in the table and gives 0, 33742
// stands last and gives 196, and a command without an image gives -1.
int32_t CommandImageIndex(uint32_t command)
{
    const auto& sorted = SortedImages();
    const auto it = std::ranges::lower_bound(sorted, command, {}, &ImageEntry::command);
    return it != sorted.end() && it->command == command ? it->image : -1;
}

std::span<const ControlWidthRecord> ControlWidthTable()
{
    return kControlWidths;
}

// An exact row wins wherever it stands before the end row; otherwise the fallback applies. The
// layer combo gets 100, and a command without a row gets 46.
int32_t ControlWidth(uint32_t command)
{
    std::optional<int32_t> any;
    for (const ControlWidthRecord& r : kControlWidths) {
        if (r.command == 0)
            break;
        // The row's -1 converts to 0xFFFFFFFF, so without the second test a command of that value
        // would count as an exact match.
        if (uint32_t(r.command) == command && r.command != -1)
            return r.width;
        if (r.command == -1 && !any)
            any = r.width;
    }
    // The 0 is reached only if the table has no fallback row.
    return any.value_or(0);
}

ToolbarButtonChoice CreateToolbarButton(ToolbarDescriptor d, bool hasDefaultImage,
                                        bool groupToolbarExists)
{
    // The tests run in a fixed order: command 0, then the control kinds, then group buttons, then
    // commands with an image. The command and flags are copied first, so even a separator standing
    // in for a button still tells which descriptor it came from.
    ToolbarButtonChoice choice;
    choice.command = d.command;
    choice.flags = d.flags;
    if (d.command == 0)
        return choice; // a plain separator
    switch (KindOf(d.flags)) {
    case DescriptorKind::Combo: {
        choice.type = ToolbarButtonType::Combo;
        choice.width = ControlWidth(d.command);
        // Each flag adds its own bit to the base style, so flags combine: an owner-drawn, sorted
        // combo gets the base with 0x110.
        choice.comboStyle = kComboBaseStyle;
        if (d.flags & ToolbarFlag::kDropDownList)
            choice.comboStyle |= 0x1;
        if (d.flags & ToolbarFlag::kOwnerDrawFixed)
            choice.comboStyle |= 0x10;
        if (d.flags & ToolbarFlag::kSort)
            choice.comboStyle |= 0x100;
        if (d.flags & ToolbarFlag::kAutoHScroll)
            choice.comboStyle |= 0x40;
        // The command alone decides which special combo is made; the flags play no part. A new
        // special combo needs a case here, or it becomes Plain and keeps the default drop-down
        // height.
        switch (d.command) {
        case kLineWidthCombo: choice.combo = ComboButtonKind::LineWidth; break;
        case kLineTypeCombo: choice.combo = ComboButtonKind::LineType; break;
        case kLayerCombo: choice.combo = ComboButtonKind::Layer; break;
        case kCommandBarModeCombo: choice.combo = ComboButtonKind::CommandBarMode; break;
        default: choice.combo = ComboButtonKind::Plain; break;
        }
        if (choice.combo != ComboButtonKind::Plain)
            choice.dropDownHeight = kSpecialComboDropDown;
        return choice;
    }
    case DescriptorKind::Edit:
        choice.type = ToolbarButtonType::Edit;
        choice.editStyle = kEditAutoHScroll;
        choice.width = ControlWidth(d.command);
        return choice;
    case DescriptorKind::Label:
        choice.type = ToolbarButtonType::Label;
        if (d.command == kCommandLineLabel) {
            choice.label = kCommandLineLabelText;
            // The clamp would matter only for a negative width, and no row of the present table
            // has one.
            choice.width = std::max(ControlWidth(d.command), 0);
        } else if (d.command == kPromptLabel) {
            choice.label = u"D>";
            choice.width = ControlWidth(d.command);
        } else {
            // A label with any other command gets a placeholder text and no width, without
            // consulting the width table.
            choice.label = u"----";
            choice.width = 0;
        }
        return choice;
    case DescriptorKind::Control: choice.type = ToolbarButtonType::Control; return choice;
    case DescriptorKind::Plain: break;
    }
    // A group button whose toolbar does not exist falls through to the separator below even when
    // its command has an image, because the image test belongs to the outer condition.
    if (d.flags & ToolbarFlag::kGroupButton) {
        if (groupToolbarExists) {
            choice.type = ToolbarButtonType::Group;
            choice.groupId = GroupToolbarId(d.flags);
            return choice;
        }
    } else if (hasDefaultImage) {
        choice.type = ToolbarButtonType::Plain;
        // The caller's hasDefaultImage is not checked against the table, so a command missing from
        // it gets image index -1 here.
        choice.imageIndex = CommandImageIndex(d.command);
        return choice;
    }
    // The separator that stands for a button that cannot be made.
    choice.imageIndex = kSeparatorImage;
    return choice;
}

// The sizes change in one step at 150 percent, not in proportion: at 149 a small button is 23 by
// 22, at 150 and at 200 alike it is 29 by 28. The image sizes stay the same, so only the room
// around the image grows.
ToolbarSizes ToolbarSizesFor(int32_t monitorScalePercent)
{
    const int32_t small = monitorScalePercent >= 150 ? 6 : 0;
    const int32_t large = monitorScalePercent >= 150 ? 12 : 0;
    const int32_t extra = monitorScalePercent >= 150 ? 14 : 0;
    ToolbarSizes s;
    s.smallButton = {23 + small, 22 + small};
    s.smallImage = {16, 16};
    s.largeButton = {34 + large, 34 + large};
    s.largeImage = {24, 24};
    s.extraButton = {69 + extra, 69 + extra};
    s.extraImage = {48, 48};
    return s;
}

// --- Stored state -------------------------------------------------------------

std::optional<std::vector<uint8_t>> LoadStateBytes(const ProfileStore& profile,
                                                   std::u16string_view section)
{
    // A missing count reads as 0 and gives no state. A state saved with no bytes also has count 0,
    // so it comes back as none and not as an empty vector.
    const int parts = profile.getInt(section, u"Parts", 0);
    if (parts <= 0 || parts > kMaxStateParts)
        return std::nullopt;
    std::u16string text;
    // Parts are numbered from 1, as AddStateBytes writes them. They are joined before decoding, so
    // a byte's two digits need not lie in the same part.
    for (int i = 1; i <= parts; ++i)
        text += profile.getString(section, PartKey(size_t(i)));
    // An odd length cannot be whole bytes, and refusing it here also keeps text[i + 1] below
    // within the text.
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> state;
    state.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        // One bad digit rejects the whole state, so callers never get a partly decoded one.
        if (high < 0 || low < 0)
            return std::nullopt;
        // The high digit comes first, as it was written: "2F" gives 2 << 4 | 15, which is 47.
        state.push_back(uint8_t(high << 4 | low));
    }
    return state;
}

// Queues the state without writing it. 5000 bytes become 10000 characters, stored as parts of
// 4000, 4000 and 2000 with a count of 3. The whole section is deleted first, so other keys in it
// are lost unless they are queued again afterwards.
void AddStateBytes(ProfileChanges& changes, std::u16string_view section,
                   std::span<const uint8_t> state)
{
    std::u16string text;
    text.reserve(state.size() * 2);
    for (uint8_t b : state) {
        text += HexDigit(uint8_t(b >> 4));
        text += HexDigit(uint8_t(b & 0xF));
    }
    // The old parts go first: a shorter state leaves none behind.
    changes.deleteSection(section);
    size_t parts = 0;
    // The last part may be shorter, since substr stops at the end of the text. The key number is
    // raised before use, so the first part is 1 and the final value is the count.
    for (size_t at = 0; at < text.size(); at += kStatePartChars)
        changes.writeString(section, PartKey(++parts),
                            std::u16string_view(text).substr(at, kStatePartChars));
    changes.writeInt(section, u"Parts", int(parts));
}

// Deletion, parts and count go to the store in a single write, and its result is passed on to the
// caller.
bool SaveStateBytes(const ProfileStore& profile, std::u16string_view section,
                    std::span<const uint8_t> state)
{
    ProfileChanges changes;
    AddStateBytes(changes, section, state);
    return profile.write(changes);
}

// A profile without the key reads as 0, so kToolbarLayoutVersion must not be 0 if such a profile
// is to be told apart.
bool ToolbarLayoutVersionStored(const ProfileStore& profile)
{
    return profile.getInt(kLastStateSection, kVersionKey, 0) == kToolbarLayoutVersion;
}

std::optional<std::vector<uint8_t>> LoadToolbarState(const ProfileStore& profile)
{
    // A state saved by another layout would put buttons where they no
    // longer belong: the toolbars keep their descriptors instead.
    if (!ToolbarLayoutVersionStored(profile))
        return std::nullopt;
    (void)profile.writeInt(kLastStateSection, kReadingIdKey, 0); // a marker only
    // The result can still be none although the version matches, when the bytes are missing or
    // malformed.
    return LoadStateBytes(profile, kToolbarStateSection);
}

// The version is queued together with the bytes, because LoadToolbarState refuses bytes without a
// matching version. It is queued before AddStateBytes deletes the state section, so it has to live
// in a different section.
void AddToolbarState(ProfileChanges& changes, std::span<const uint8_t> state)
{
    changes.writeInt(kLastStateSection, kVersionKey, kToolbarLayoutVersion);
    AddStateBytes(changes, kToolbarStateSection, state);
}

bool SaveToolbarState(const ProfileStore& profile, std::span<const uint8_t> state)
{
    ProfileChanges changes;
    AddToolbarState(changes, state);
    return profile.write(changes);
}

int32_t ToolbarFixPos()
{
    return g_fixPos;
}

// Changes only the value in memory; it reaches the profile through AddFixPos or SaveFixPos.
void SetToolbarFixPos(int32_t on)
{
    g_fixPos = on;
}

bool LoadFixPos(const ProfileStore& profile)
{
    // Read as a string first, because the number alone could not tell a missing key from a stored
    // 0. When the value is missing or empty, the flag in memory keeps what it had and the caller
    // gets false.
    const std::u16string value = profile.getString(kToolbarParametersSection, kFixPosKey);
    if (value.empty())
        return false;
    g_fixPos = profile.getInt(kToolbarParametersSection, kFixPosKey, 0);
    return true;
}

// Takes the flag's value now, so a later SetToolbarFixPos does not alter changes already queued.
void AddFixPos(ProfileChanges& changes)
{
    changes.writeInt(kToolbarParametersSection, kFixPosKey, g_fixPos);
}

bool SaveFixPos(const ProfileStore& profile)
{
    ProfileChanges changes;
    AddFixPos(changes);
    return profile.write(changes);
}
