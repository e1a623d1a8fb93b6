// The toolbars without a window: the button descriptors, the main frame's
// default layout and fly-out groups, the command-image and control-width
// tables, the button factory's decision and the stored-state rules.
//
//   ToolbarDescriptor     command id and flags word of one button (id 0:
//                         a separator); DescriptorKind and the flag bits
//   DefaultToolbars       the eleven toolbars in creation order: id,
//                         title, side, dock-after id, buttons
//   FlyoutGroups          the thirteen fly-out groups in creation order
//   CommandImageIndex     a command's image in the toolbar image strips
//                         (the 197-entry table, sorted once, then searched)
//   ControlWidth          the width of a combo, edit or label button
//   CreateToolbarButton   what the button factory makes of a descriptor
//   ToolbarSizesFor       button and image sizes for a monitor scale
//   LoadToolbarState      the saved toolbar state, only when stamped with
//   SaveToolbarState      the layout version 20130610; saving stamps it
//   LoadFixPos/SaveFixPos the process-wide fixed-position flag ("FixPos")
//   AddToolbarState,      the same writes gathered into a group of
//   AddFixPos, AddStateBytes  profile changes, for one write of them all
//
// Stored keys (the application profile): section "LastState" holds
// "Version" and "Toolbar-ReadingID"; section "MFCToolBarParameters" holds
// "FixPos"; section "MFCToolBars" holds the state bytes as hexadecimal
// text split over "Part1" … "PartN" ("Parts" = N), since one value holds
// at most 4095 characters. A "Parts" beyond what a settings file can hold
// is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ProfileChanges;
class ProfileStore;

struct ToolbarDescriptor {
    uint32_t command = 0;
    uint32_t flags = 0;
};

namespace ToolbarFlag {
inline constexpr uint32_t kKindMask = 0x0F;
// With kind 0: a fly-out group button; bits 24-31 name its group toolbar.
inline constexpr uint32_t kGroupButton = 0x40;
inline constexpr uint32_t kDropDownList = 0x100;
inline constexpr uint32_t kOwnerDrawFixed = 0x200;
inline constexpr uint32_t kSort = 0x400;
inline constexpr uint32_t kAutoHScroll = 0x800;
} // namespace ToolbarFlag

constexpr uint32_t GroupButtonFlags(uint32_t groupId)
{
    return ToolbarFlag::kGroupButton | groupId << 24;
}
constexpr uint32_t GroupToolbarId(uint32_t flags)
{
    return flags >> 24;
}

// Kinds 5 to 15 count as plain buttons.
enum class DescriptorKind : uint8_t { Plain = 0, Combo = 1, Edit = 2, Label = 3, Control = 4 };
DescriptorKind KindOf(uint32_t flags);

enum class ToolbarSide : uint8_t { Top, Left };

// Window styles and docking sides of the default toolbars.
inline constexpr uint32_t kToolbarStyleTop = 0x50402834;
inline constexpr uint32_t kToolbarStyleLeft = 0x50401434;
inline constexpr uint32_t kDockAny = 0xF000;
inline constexpr uint32_t kDockTopBottom = 0xA000;

struct DefaultToolbar {
    uint32_t id;
    std::u16string_view title;
    ToolbarSide side;
    uint32_t dockAfter; // 0: the frame's default place
    uint32_t dockingSides;
    std::span<const ToolbarDescriptor> buttons;
};

struct FlyoutGroup {
    uint32_t id;
    std::u16string_view title;
    std::span<const ToolbarDescriptor> buttons;
};

// 140, 141, 142, 143, 144, 145, 148, 149, 150, 146, 147.
std::span<const DefaultToolbar> DefaultToolbars();
const DefaultToolbar* FindDefaultToolbar(uint32_t id);
// 161, 163, 162, 164, 165, 172, 166, 167, 168, 169, 170, 171, 173.
std::span<const FlyoutGroup> FlyoutGroups();
const FlyoutGroup* FindFlyoutGroup(uint32_t id);

// The ids in image order: image i of the strips belongs to entry i.
std::span<const uint32_t> CommandImageTable();
// The image of a command; -1 for a command without one.
int32_t CommandImageIndex(uint32_t command);

// Special commands of the button factory.
inline constexpr uint32_t kLineWidthCombo = 33801;
inline constexpr uint32_t kLineTypeCombo = 33803;
inline constexpr uint32_t kLayerCombo = 33804;
inline constexpr uint32_t kCommandBarModeCombo = 254;
inline constexpr uint32_t kCommandLineLabel = 251;
inline constexpr uint32_t kPromptLabel = 252;
// The customize entry of the main frame's toolbars.
inline constexpr uint32_t kToolbarCustomizeCommand = 33807;
inline constexpr std::u16string_view kToolbarCustomizeText = u"デフォルト値の設定...";

struct ControlWidthRecord {
    int32_t command; // -1: every command without a record; 0 ends
    int32_t width;
};
// 33801 → 100, 33803 → 140, 33804 → 100, -1 → 46, then the end record.
std::span<const ControlWidthRecord> ControlWidthTable();
// The command's record, else the -1 record, else 0.
int32_t ControlWidth(uint32_t command);

enum class ToolbarButtonType : uint8_t { Separator, Plain, Combo, Edit, Label, Control, Group };
enum class ComboButtonKind : uint8_t { None, Plain, LineWidth, LineType, Layer, CommandBarMode };

struct ToolbarButtonChoice {
    ToolbarButtonType type = ToolbarButtonType::Separator;
    uint32_t command = 0;
    uint32_t flags = 0; // the whole descriptor flags word, kept as item data
    int32_t imageIndex = -1;
    ComboButtonKind combo = ComboButtonKind::None;
    int32_t width = 0;
    uint32_t comboStyle = 0;    // window style bits of a combo button
    uint32_t editStyle = 0;     // 0x80 for an edit button
    int32_t dropDownHeight = 0; // 500 for the four special combos
    std::u16string label;       // a label button's text
    uint32_t groupId = 0;       // a group button's group toolbar
};

inline constexpr uint32_t kComboBaseStyle = 0x10200002; // visible, vscroll, drop-down
inline constexpr uint32_t kEditAutoHScroll = 0x80;
inline constexpr int32_t kSeparatorImage = 3;
inline constexpr int32_t kSpecialComboDropDown = 500;
// "コマンドライン", nine ideographic spaces and five blanks.
inline constexpr std::u16string_view kCommandLineLabelText =
    u"コマンドライン\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000     ";

// What the factory makes of `d`. `hasDefaultImage`: the command has an
// image of its own; `groupToolbarExists`: the group toolbar a group
// button names exists. A group button without its group toolbar, and a
// plain button without an image, become separators.
ToolbarButtonChoice CreateToolbarButton(ToolbarDescriptor d, bool hasDefaultImage,
                                        bool groupToolbarExists);

struct ToolbarSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const ToolbarSize&) const = default;
};
struct ToolbarSizes {
    ToolbarSize smallButton, smallImage, largeButton, largeImage, extraButton, extraImage;
};
// From 150 % on the buttons grow by 6, 12 and 14 pixels; images keep their
// sizes.
ToolbarSizes ToolbarSizesFor(int32_t monitorScalePercent);

// --- Stored state ---------------------------------------------------------
inline constexpr int32_t kToolbarLayoutVersion = 20130610;
inline constexpr std::u16string_view kLastStateSection = u"LastState";
inline constexpr std::u16string_view kVersionKey = u"Version";
inline constexpr std::u16string_view kReadingIdKey = u"Toolbar-ReadingID";
inline constexpr std::u16string_view kToolbarStateSection = u"MFCToolBars";
inline constexpr std::u16string_view kToolbarParametersSection = u"MFCToolBarParameters";
inline constexpr std::u16string_view kFixPosKey = u"FixPos";

// The saved state; none when the layout version is missing or another one
// (the toolbars then keep their default layout) or nothing was saved.
std::optional<std::vector<uint8_t>> LoadToolbarState(const ProfileStore& profile);
// Stamps the layout version, then stores the state; false when a write
// failed.
[[nodiscard]] bool SaveToolbarState(const ProfileStore& profile, std::span<const uint8_t> state);
void AddToolbarState(ProfileChanges& changes, std::span<const uint8_t> state);

// Bytes stored as hexadecimal text over "Part1" … "PartN" of a section;
// none when nothing, or no whole hexadecimal text, is there.
std::optional<std::vector<uint8_t>> LoadStateBytes(const ProfileStore& profile,
                                                   std::u16string_view section);
[[nodiscard]] bool SaveStateBytes(const ProfileStore& profile, std::u16string_view section,
                                  std::span<const uint8_t> state);
void AddStateBytes(ProfileChanges& changes, std::u16string_view section,
                   std::span<const uint8_t> state);
// "Version" under "LastState" is this layout's.
bool ToolbarLayoutVersionStored(const ProfileStore& profile);

// The process-wide fixed-position flag: non-zero keeps every toolbar in
// its place.
int32_t ToolbarFixPos();
void SetToolbarFixPos(int32_t on);
// Reads "FixPos" into the flag; false (flag unchanged) when it is missing.
bool LoadFixPos(const ProfileStore& profile);
[[nodiscard]] bool SaveFixPos(const ProfileStore& profile);
void AddFixPos(ProfileChanges& changes);
