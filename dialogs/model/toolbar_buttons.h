// The toolbars' buttons as the user arranges them, without windows: what
// the customization mode may drag where, what a dropped fly-out group
// button keeps, the user toolbars, each button's appearance, and the
// stored form of the whole arrangement.
//
//   ToolbarButton          one button: command, descriptor flags, look
//                          (image, text, both), user image, text; a group
//                          button also its group toolbar id and group text
//   ToolbarContents        one toolbar: id, kind (ordinary, fly-out group,
//                          user), title, buttons
//   ToolbarButtonLayout    every toolbar of a frame and the rules:
//     CanBeDropped         a group button never goes onto a group toolbar
//     OnBeforeDrop         a group button whose group is gone or empty
//                          forgets it and takes "Group%d"
//     CopyFrom             what a copied button keeps
//     Drop, Insert         a drag from a toolbar (moved, copied with Ctrl,
//                          removed when dropped off every toolbar) or from
//                          the customization list
//     AdjustGroupButtons   a group button whose command left its group
//                          takes the group's first command
//     AddUserToolbar,      toolbars the user makes, ids from 59432 up
//     DeleteUserToolbar
//     Serialize, LoadState the stored bytes; a stored layout only ever
//                          replaces the buttons of toolbars that exist
//   CustomizeList          the commands offered in the customization list:
//                          every command with an image, every other menu
//                          command as a user-defined button (it needs a
//                          user image or a text), then every group under
//                          its group text with the submenu arrow
//   ExportToMenuButton     a group as a popup menu
//   CustomizeMenuGreyed    the customization menu's items a button cannot
//                          use (a group button or a control: its image and
//                          look items)
//   LoadToolbarButtons,    the stored layout in the profile, only with the
//   SaveToolbarButtons     layout version of toolbar_layout.h
//   SaveToolbarSettings    the layout, the frame's toolbar state and the
//                          fixed-position flag in one write of the file, so
//                          that a kill during it leaves the old ones whole
//
// Controls (combo, edit, label, hosted control) are one per command: a
// copy of one is refused, and none goes into a fly-out group, which holds
// only commands and separators.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/model/toolbar_layout.h"

class ProfileChanges;
class ProfileStore;

enum class ButtonLook : uint8_t { Image = 0, Text = 1, ImageAndText = 2 };
enum class ToolbarKind : uint8_t { Ordinary = 0, Group = 1, User = 2 };

// The first id of a user toolbar, and how many there may be.
inline constexpr uint32_t kFirstUserToolbarId = 59432;
inline constexpr uint32_t kMaxUserToolbars = 100;

struct ToolbarButton {
    uint32_t command = 0; // 0 with no group bit: a separator
    uint32_t flags = 0;   // the descriptor's flags word
    ButtonLook look = ButtonLook::Image;
    int32_t userImage = -1; // -1: the command's own image
    bool userDefined = false;
    std::u16string text;  // empty: the command's own text
    uint32_t groupId = 0; // group buttons: 0 when the group is forgotten
    std::u16string groupText;

    bool IsGroup() const;
    bool IsSeparator() const { return command == 0 && !IsGroup(); }
    // A combo, edit, label or hosted-control button.
    bool IsControl() const;
    bool operator==(const ToolbarButton&) const = default;
};

// A plain button, separator or control from a descriptor; a group button
// of `groupId` with that group's title.
ToolbarButton ButtonOf(ToolbarDescriptor d, std::u16string_view groupTitle = {});
// "Group" followed by the command.
std::u16string DefaultGroupText(uint32_t command);

struct ToolbarContents {
    uint32_t id = 0;
    ToolbarKind kind = ToolbarKind::Ordinary;
    std::u16string title;
    std::vector<ToolbarButton> buttons;
    bool operator==(const ToolbarContents&) const = default;
};

enum class DropResult : uint8_t { Refused, Moved, Copied, Removed, Unchanged };

struct DropOutcome {
    DropResult result = DropResult::Refused;
    std::vector<uint32_t> changed; // toolbars whose buttons changed
};

class ToolbarButtonLayout {
public:
    std::vector<ToolbarContents> toolbars;

    // The frame's default toolbars and fly-out groups.
    static ToolbarButtonLayout Defaults();

    ToolbarContents* Find(uint32_t id);
    const ToolbarContents* Find(uint32_t id) const;

    // A group toolbar with at least one button.
    bool GroupHasButtons(uint32_t groupId) const;
    // `target` null: dropped where no toolbar is.
    bool CanBeDropped(const ToolbarButton& button, const ToolbarContents* target) const;
    // False refuses the drop; a group button may be changed first.
    bool OnBeforeDrop(ToolbarButton& button, const ToolbarContents* target) const;
    ToolbarButton CopyFrom(const ToolbarButton& source) const;

    // Drags button `index` of toolbar `from` to `insertAt` (clamped to the
    // end) of toolbar `to`; `to` 0: off every toolbar, which removes a
    // moved button and leaves a copied one. Within one toolbar a move
    // reorders; `insertAt` counts the buttons before the drag.
    DropOutcome Drop(uint32_t from, size_t index, uint32_t to, size_t insertAt, bool copy);
    // A button from the customization list.
    DropOutcome Insert(ToolbarButton button, uint32_t to, size_t insertAt);
    // Group buttons whose command is not in their group take its first
    // (the group default number for an empty group); the toolbars changed.
    std::vector<uint32_t> AdjustGroupButtons();

    // The new toolbar's id; 0 when every user id is taken.
    uint32_t AddUserToolbar(std::u16string_view title);
    bool DeleteUserToolbar(uint32_t id);

    std::vector<uint8_t> Serialize() const;
    // None for bytes that are not a whole stored layout.
    static std::optional<ToolbarButtonLayout> LoadState(std::span<const uint8_t> bytes);
    // Takes the stored buttons of the toolbars that exist here and the
    // stored user toolbars; group buttons then follow their groups. The
    // toolbars changed.
    std::vector<uint32_t> Apply(const ToolbarButtonLayout& stored);

private:
    std::vector<uint32_t> dropInto(ToolbarButton button, ToolbarContents& target, size_t at);
};

struct CustomizeListEntry {
    ToolbarButton button;
    std::u16string text;
    bool arrow = false; // a group: drawn with the submenu arrow
};
std::vector<CustomizeListEntry> CustomizeList(const ToolbarButtonLayout& layout);

struct MenuExportItem {
    uint32_t command = 0; // 0: a separator
    std::u16string text;
    bool operator==(const MenuExportItem&) const = default;
};
struct MenuExport {
    std::u16string text; // the group text
    std::vector<MenuExportItem> items;
};
// None for a button that is no group or whose group is gone.
std::optional<MenuExport> ExportToMenuButton(const ToolbarButtonLayout& layout,
                                             const ToolbarButton& button);

// The customization menu of a button.
namespace CustomizeMenu {
inline constexpr uint32_t kReset = 16909;
inline constexpr uint32_t kDelete = 16910;
inline constexpr uint32_t kCopyImage = 16911;
inline constexpr uint32_t kStartGroup = 16912;
inline constexpr uint32_t kChangeImage = 16913;
inline constexpr uint32_t kImageOnly = 16914;
inline constexpr uint32_t kTextOnly = 16915;
inline constexpr uint32_t kImageAndText = 16916;
} // namespace CustomizeMenu
// The items greyed for `button`.
std::vector<uint32_t> CustomizeMenuGreyed(const ToolbarButton& button);

// --- Stored layout ------------------------------------------------------------
inline constexpr std::u16string_view kToolbarButtonsSection = u"TmToolBar";

std::optional<ToolbarButtonLayout> LoadToolbarButtons(const ProfileStore& profile);
[[nodiscard]] bool SaveToolbarButtons(const ProfileStore& profile,
                                      const ToolbarButtonLayout& layout);
void AddToolbarButtons(ProfileChanges& changes, const ToolbarButtonLayout& layout);
// The shut-down's save: all three or none reach the file.
[[nodiscard]] bool SaveToolbarSettings(const ProfileStore& profile,
                                       const ToolbarButtonLayout& layout,
                                       std::span<const uint8_t> state);
