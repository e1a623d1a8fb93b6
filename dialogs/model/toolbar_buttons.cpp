/*
 * Edits, stores and restores the buttons of the toolbars. Defaults builds a layout from the
 * built-in tables; Drop and Insert change it and return the toolbars to refresh, after
 * AdjustGroupButtons has brought the group buttons in line with their groups. Serialize turns a
 * layout into bytes, LoadState parses them into a separate layout, and Apply merges that into a
 * live one, which must already hold the built-in toolbars because Apply creates user toolbars
 * only. A group button refers to its group toolbar by id, so moving, loading or emptying a group
 * can affect buttons on other toolbars.
 */
#include "dialogs/model/toolbar_buttons.h"

#include <algorithm>
#include <cstring>

#include "dialogs/model/flyout.h"
#include "platform/profile.h"
#include "resources/command_table.h"

namespace {

// Stored form, little-endian: "TMTB", format 1, the toolbar count; per
// toolbar its id, kind, title and button count; per button its command,
// flags, look, user image, user-defined mark, text, group id and group
// text. Strings are a count of UTF-16 units, then the units.
constexpr uint8_t kMagic[4] = {'T', 'M', 'T', 'B'};
// LoadState accepts this value only, so a change of the byte layout needs a new number, and
// layouts stored before it are then refused.
constexpr uint32_t kFormat = 1;
// Beyond these a stored layout is damaged, not big.
constexpr uint32_t kMaxToolbars = 512;
constexpr uint32_t kMaxButtons = 1024;
constexpr uint32_t kMaxText = 1024;

// Appends values byte by byte with shifts, so the stored form does not depend on the byte order of
// the machine.
class Writer {
public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void text(std::u16string_view s)
    {
        u32(uint32_t(s.size()));
        for (char16_t c : s) {
            bytes.push_back(uint8_t(c));
            bytes.push_back(uint8_t(c >> 8));
        }
    }
    std::vector<uint8_t> bytes;
};

// The counterpart of Writer. A read checks the remaining bytes first and returns false when they
// do not suffice, so at_ never passes the end and the subtractions from the size cannot wrap. A
// failed text may already have consumed its count, so the caller has to give up after a failure.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> b) : bytes_(b) {}
    bool u8(uint8_t& v)
    {
        if (at_ + 1 > bytes_.size())
            return false;
        v = bytes_[at_++];
        return true;
    }
    bool u32(uint32_t& v)
    {
        if (bytes_.size() - at_ < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(bytes_[at_++]) << (8 * i);
        return true;
    }
    bool text(std::u16string& s)
    {
        uint32_t n = 0;
        // The remaining bytes are halved to compare them with UTF-16 units: 7 bytes left admit at
        // most 3 units. The check stands before the resize, so a damaged count cannot cause a huge
        // allocation.
        if (!u32(n) || n > kMaxText || (bytes_.size() - at_) / 2 < n)
            return false;
        s.resize(n);
        for (uint32_t i = 0; i < n; ++i, at_ += 2)
            s[i] = char16_t(bytes_[at_] | bytes_[at_ + 1] << 8);
        return true;
    }
    bool done() const { return at_ == bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// A menu text without its shortcut (from the tab on), access key and
// ellipsis.
std::u16string plainText(std::u16string_view text)
{
    std::u16string s(text.substr(0, text.find(u'\t')));
    // Everything from "(&" on goes, so "Open(&O)..." is already "Open" here; the steps after it
    // serve forms such as "&Find...", which becomes "Find".
    if (const size_t key = s.find(u"(&"); key != std::u16string::npos)
        s.erase(key);
    std::erase(s, u'&');
    if (const size_t dots = s.find(u"..."); dots != std::u16string::npos)
        s.erase(dots, 3);
    return s;
}

// Passes over entries with command 0; a result of 0 means that the group holds no command.
uint32_t firstCommand(const ToolbarContents& group)
{
    for (const ToolbarButton& b : group.buttons)
        if (b.command != 0)
            return b.command;
    return 0;
}

// A button carries its group id twice, in groupId and in the top byte of flags, so both are
// cleared. The new text is made from the command, which must therefore be set before the call.
void forgetGroup(ToolbarButton& button)
{
    button.groupId = 0;
    button.flags &= 0x00FFFFFF;
    button.groupText.clear();
    button.groupText = DefaultGroupText(button.command);
}

// The range AddUserToolbar hands out, upper end excluded; Apply refuses to create a stored user
// toolbar outside it.
bool isUserId(uint32_t id)
{
    return id >= kFirstUserToolbarId && id < kFirstUserToolbarId + kMaxUserToolbars;
}

} // namespace

// IsGroup and IsControl exclude each other: a descriptor that is not plain is a control even when
// its group bit is set.
bool ToolbarButton::IsGroup() const
{
    return KindOf(flags) == DescriptorKind::Plain && (flags & ToolbarFlag::kGroupButton) != 0;
}

bool ToolbarButton::IsControl() const
{
    return KindOf(flags) != DescriptorKind::Plain;
}

// The flags alone decide whether the button opens a group; for any other button the title is
// ignored and the group fields keep their start values.
ToolbarButton ButtonOf(ToolbarDescriptor d, std::u16string_view groupTitle)
{
    ToolbarButton b;
    b.command = d.command;
    b.flags = d.flags;
    if (b.IsGroup()) {
        b.groupId = GroupToolbarId(d.flags);
        b.groupText = groupTitle.empty() ? DefaultGroupText(d.command) : std::u16string(groupTitle);
    }
    return b;
}

// Command 120 gives "Group120". The digits are ASCII, so each char widens directly to a UTF-16
// unit.
std::u16string DefaultGroupText(uint32_t command)
{
    std::u16string text = u"Group";
    for (char c : std::to_string(command))
        text += char16_t(c);
    return text;
}

// --- ToolbarButtonLayout --------------------------------------------------------

ToolbarButtonLayout ToolbarButtonLayout::Defaults()
{
    ToolbarButtonLayout layout;
    for (const FlyoutGroup& group : FlyoutGroups()) {
        ToolbarContents t{group.id, ToolbarKind::Group, std::u16string(group.title), {}};
        for (const ToolbarDescriptor& d : group.buttons)
            t.buttons.push_back(ButtonOf(d));
        layout.toolbars.push_back(std::move(t));
    }
    for (const DefaultToolbar& bar : DefaultToolbars()) {
        ToolbarContents t{bar.id, ToolbarKind::Ordinary, std::u16string(bar.title), {}};
        for (const ToolbarDescriptor& d : bar.buttons) {
            // Looked up for plain buttons as well, since ButtonOf ignores the title unless the
            // button opens a group. A group that is not found gives an empty title, which ButtonOf
            // replaces by the default text.
            const FlyoutGroup* group = FindFlyoutGroup(GroupToolbarId(d.flags));
            t.buttons.push_back(ButtonOf(d, group ? group->title : std::u16string_view()));
        }
        layout.toolbars.push_back(std::move(t));
    }
    return layout;
}

// The pointer leads into the toolbars vector: adding or deleting a toolbar invalidates it,
// changing the buttons of one does not.
ToolbarContents* ToolbarButtonLayout::Find(uint32_t id)
{
    for (ToolbarContents& t : toolbars)
        if (t.id == id)
            return &t;
    return nullptr;
}

const ToolbarContents* ToolbarButtonLayout::Find(uint32_t id) const
{
    // The other overload only reads, so casting const away for the call changes nothing.
    return const_cast<ToolbarButtonLayout*>(this)->Find(id);
}

bool ToolbarButtonLayout::GroupHasButtons(uint32_t groupId) const
{
    // Id 0 means no group and is not looked up.
    const ToolbarContents* group = groupId ? Find(groupId) : nullptr;
    return group && group->kind == ToolbarKind::Group && !group->buttons.empty();
}

bool ToolbarButtonLayout::CanBeDropped(const ToolbarButton& button,
                                       const ToolbarContents* target) const
{
    // No target stands for a drop outside the toolbars, which Drop treats as a removal, so it is
    // allowed for buttons of every kind.
    if (!target || target->kind != ToolbarKind::Group)
        return true;
    // Groups do not nest, and a group holds commands only.
    return !button.IsGroup() && !button.IsControl();
}

// Works on the copy about to be inserted, because it may change it: a group button whose group is
// gone or empty loses its link before it lands. Unlike CanBeDropped, it refuses a group button
// when there is no target.
bool ToolbarButtonLayout::OnBeforeDrop(ToolbarButton& button, const ToolbarContents* target) const
{
    if (!button.IsGroup())
        return true;
    if (!target || target->kind == ToolbarKind::Group)
        return false;
    if (!GroupHasButtons(button.groupId))
        forgetGroup(button);
    return true;
}

// Supplies the button that lands, for a move as well as for a copy. A group button loses its
// user-defined mark here, so the result can differ from its source.
ToolbarButton ToolbarButtonLayout::CopyFrom(const ToolbarButton& source) const
{
    ToolbarButton copy = source;
    if (copy.IsGroup()) {
        copy.userDefined = false;
        if (!GroupHasButtons(copy.groupId))
            forgetGroup(copy);
    }
    return copy;
}

std::vector<uint32_t> ToolbarButtonLayout::dropInto(ToolbarButton button, ToolbarContents& target,
                                                    size_t at)
{
    // A position past the end appends. The insertion may move the buttons in memory, so references
    // into target.buttons no longer hold afterwards.
    at = std::min(at, target.buttons.size());
    target.buttons.insert(target.buttons.begin() + std::ptrdiff_t(at), std::move(button));
    return {target.id};
}

// `to` 0 means outside the toolbars: a move then removes the button and a copy does nothing, while
// an unknown id is refused. `insertAt` counts positions with the dragged button still in place.
// The refusals all come before the first change, so a refused drop leaves the layout as it was.
DropOutcome ToolbarButtonLayout::Drop(uint32_t from, size_t index, uint32_t to, size_t insertAt,
                                      bool copy)
{
    ToolbarContents* source = Find(from);
    if (!source || index >= source->buttons.size() || source->buttons[index].IsSeparator())
        return {};
    ToolbarContents* target = to ? Find(to) : nullptr;
    if (to && !target)
        return {};
    // This refers into the source's buttons and ends with the erase or insertion below; from there
    // on only `dropped` may be used.
    const ToolbarButton& dragged = source->buttons[index];
    if (copy && dragged.IsControl())
        return {}; // one control per command
    DropOutcome out;
    if (!target) {
        if (copy)
            return {DropResult::Unchanged, {}};
        source->buttons.erase(source->buttons.begin() + std::ptrdiff_t(index));
        out = {DropResult::Removed, {from}};
    } else {
        if (!CanBeDropped(dragged, target))
            return {};
        ToolbarButton dropped = CopyFrom(dragged);
        if (!OnBeforeDrop(dropped, target))
            return {};
        if (copy) {
            out = {DropResult::Copied, dropInto(std::move(dropped), *target, insertAt)};
        } else if (target == source) {
            // Taking the button out shifts the later ones left by one. Moving index 1 to position
            // 3 gives 2, still in front of the button that stood at 3; positions 1 and 2 both give
            // 1, the old place.
            size_t at = std::min(insertAt, source->buttons.size());
            if (at > index)
                --at;
            // The place alone does not settle it: a group button may have lost its mark or its
            // link on the way, and then it is written back even where it stood.
            if (at == index && dropped == dragged)
                return {DropResult::Unchanged, {}};
            source->buttons.erase(source->buttons.begin() + std::ptrdiff_t(index));
            out = {DropResult::Moved, dropInto(std::move(dropped), *source, at)};
        } else {
            source->buttons.erase(source->buttons.begin() + std::ptrdiff_t(index));
            out = {DropResult::Moved, dropInto(std::move(dropped), *target, insertAt)};
            // dropInto reports only the target, so the toolbar the button left is added here.
            out.changed.push_back(from);
        }
    }
    // Taking a command out of a group can leave buttons on other toolbars showing a command the
    // group no longer holds. Their toolbars join the list, each id once.
    for (const uint32_t id : AdjustGroupButtons())
        if (std::ranges::find(out.changed, id) == out.changed.end())
            out.changed.push_back(id);
    return out;
}

// Adds a button that is not taken from a toolbar, such as an entry of CustomizeList, and reports
// it as copied. It passes the same checks as a dropped one, and a refusal changes nothing.
DropOutcome ToolbarButtonLayout::Insert(ToolbarButton button, uint32_t to, size_t insertAt)
{
    ToolbarContents* target = Find(to);
    if (!target || button.IsSeparator() || !CanBeDropped(button, target))
        return {};
    // A control may stand only once in the whole layout, so every toolbar is searched and not just
    // the target. Drop keeps the same rule by refusing to copy a control.
    if (button.IsControl())
        for (const ToolbarContents& t : toolbars)
            for (const ToolbarButton& b : t.buttons)
                if (b.command == button.command && b.IsControl())
                    return {};
    ToolbarButton dropped = CopyFrom(button);
    if (!OnBeforeDrop(dropped, target))
        return {};
    DropOutcome out{DropResult::Copied, dropInto(std::move(dropped), *target, insertAt)};
    for (const uint32_t id : AdjustGroupButtons())
        if (std::ranges::find(out.changed, id) == out.changed.end())
            out.changed.push_back(id);
    return out;
}

// Makes group buttons show a command of their group and returns the toolbars it changed. With a
// group of 10, 20 and 30, a button showing 20 stays as it is; once 20 is taken out, it gets what
// PopupButtonCommand gives for 10. Buttons whose group is missing are left alone.
std::vector<uint32_t> ToolbarButtonLayout::AdjustGroupButtons()
{
    std::vector<uint32_t> changed;
    for (ToolbarContents& t : toolbars) {
        if (t.kind == ToolbarKind::Group)
            continue;
        bool touched = false;
        for (ToolbarButton& b : t.buttons) {
            if (!b.IsGroup() || b.groupId == 0)
                continue;
            const ToolbarContents* group = Find(b.groupId);
            if (!group || group->kind != ToolbarKind::Group)
                continue;
            // Command 0 never counts as a member, so a button showing 0 goes on to take the
            // group's first command.
            const bool member = std::ranges::any_of(group->buttons, [&b](const ToolbarButton& m) {
                return m.command == b.command && m.command != 0;
            });
            if (member)
                continue;
            const uint32_t first = PopupButtonCommand(firstCommand(*group));
            // The command may come out the same, as for a group that stays empty; such a toolbar
            // is not reported.
            if (b.command != first) {
                b.command = first;
                touched = true;
            }
        }
        if (touched)
            changed.push_back(t.id);
    }
    return changed;
}

uint32_t ToolbarButtonLayout::AddUserToolbar(std::u16string_view title)
{
    // The lowest free id is taken, so the id of a deleted toolbar is used again. 0 means that all
    // ids of the range are in use.
    for (uint32_t id = kFirstUserToolbarId; id < kFirstUserToolbarId + kMaxUserToolbars; ++id) {
        if (Find(id))
            continue;
        toolbars.push_back({id, ToolbarKind::User, std::u16string(title), {}});
        return id;
    }
    return 0;
}

bool ToolbarButtonLayout::DeleteUserToolbar(uint32_t id)
{
    // The kind is checked along with the id, so ordinary toolbars and groups cannot be deleted
    // here.
    const auto it = std::ranges::find_if(toolbars, [id](const ToolbarContents& t) {
        return t.id == id && t.kind == ToolbarKind::User;
    });
    if (it == toolbars.end())
        return false;
    toolbars.erase(it);
    return true;
}

// The order and width of the fields must match what LoadState reads; a change here needs the same
// change there and a new kFormat.
std::vector<uint8_t> ToolbarButtonLayout::Serialize() const
{
    Writer w;
    for (uint8_t c : kMagic)
        w.u8(c);
    w.u32(kFormat);
    w.u32(uint32_t(toolbars.size()));
    for (const ToolbarContents& t : toolbars) {
        w.u32(t.id);
        w.u8(uint8_t(t.kind));
        w.text(t.title);
        w.u32(uint32_t(t.buttons.size()));
        for (const ToolbarButton& b : t.buttons) {
            w.u32(b.command);
            w.u32(b.flags);
            w.u8(uint8_t(b.look));
            // The image number is signed: -1 is stored as 0xFFFFFFFF, and the cast in LoadState
            // turns it back into -1.
            w.u32(uint32_t(b.userImage));
            w.u8(b.userDefined ? 1 : 0);
            w.text(b.text);
            w.u32(b.groupId);
            w.text(b.groupText);
        }
    }
    // bytes is a member of the local writer, not a local itself, so without the move it would be
    // copied.
    return std::move(w.bytes);
}

// All or nothing: a wrong mark, a count over its limit or a text cut short gives none, not the
// part read so far. Only the form is checked; whether ids, kinds and groups suit the present
// toolbars is left to Apply.
std::optional<ToolbarButtonLayout> ToolbarButtonLayout::LoadState(std::span<const uint8_t> bytes)
{
    Reader r(bytes);
    for (uint8_t c : kMagic) {
        uint8_t v = 0;
        if (!r.u8(v) || v != c)
            return std::nullopt;
    }
    uint32_t format = 0, count = 0;
    if (!r.u32(format) || format != kFormat || !r.u32(count) || count > kMaxToolbars)
        return std::nullopt;
    ToolbarButtonLayout layout;
    for (uint32_t i = 0; i < count; ++i) {
        ToolbarContents t;
        uint8_t kind = 0;
        uint32_t buttons = 0;
        // The raw numbers are checked before they are cast, so kind and look cannot leave 0 to 2.
        // The button count is limited before the loop relies on it.
        if (!r.u32(t.id) || !r.u8(kind) || kind > 2 || !r.text(t.title) || !r.u32(buttons) ||
            buttons > kMaxButtons)
            return std::nullopt;
        t.kind = ToolbarKind(kind);
        for (uint32_t j = 0; j < buttons; ++j) {
            ToolbarButton b;
            uint8_t look = 0, user = 0;
            uint32_t image = 0;
            if (!r.u32(b.command) || !r.u32(b.flags) || !r.u8(look) || look > 2 || !r.u32(image) ||
                !r.u8(user) || user > 1 || !r.text(b.text) || !r.u32(b.groupId) ||
                !r.text(b.groupText))
                return std::nullopt;
            b.look = ButtonLook(look);
            b.userImage = int32_t(image);
            b.userDefined = user != 0;
            t.buttons.push_back(std::move(b));
        }
        layout.toolbars.push_back(std::move(t));
    }
    // Bytes left over after the last toolbar count as damage too.
    if (!r.done())
        return std::nullopt;
    return layout;
}

// Merges a stored layout into this one in stages: take over the buttons, drop repeated controls,
// relink the group buttons, compare with the start. A toolbar that `stored` does not mention keeps
// its buttons through the first stage but takes part in the later ones. The result lists the
// toolbars that are new or differ from before.
std::vector<uint32_t> ToolbarButtonLayout::Apply(const ToolbarButtonLayout& stored)
{
    const std::vector<ToolbarContents> before = toolbars;
    for (const ToolbarContents& s : stored.toolbars) {
        ToolbarContents* here = Find(s.id);
        // An id that now belongs to a toolbar of another kind is skipped, so a stored layout
        // cannot turn a group into an ordinary toolbar.
        if (here && here->kind != s.kind)
            continue;
        if (!here) {
            // Only user toolbars are created from stored data; a stored group or ordinary toolbar
            // that does not exist here is dropped.
            if (s.kind != ToolbarKind::User || !isUserId(s.id))
                continue;
            toolbars.push_back({s.id, ToolbarKind::User, s.title, {}});
            here = &toolbars.back();
        }
        if (here->kind == ToolbarKind::User)
            here->title = s.title;
        here->buttons.clear();
        for (ToolbarButton b : s.buttons) {
            // LoadState lets any 32-bit number through, so the negative ones below -1 are folded
            // into -1 here.
            if (b.userImage < -1)
                b.userImage = -1;
            if (here->kind == ToolbarKind::Group && (b.IsGroup() || b.IsControl()))
                continue;
            // The flags decide what is a group button; group fields stored with any other button
            // are cleared.
            b.groupId = b.IsGroup() ? b.groupId : 0;
            if (!b.IsGroup())
                b.groupText.clear();
            here->buttons.push_back(std::move(b));
        }
    }
    // A control stored twice keeps its first place.
    std::vector<uint32_t> controls;
    // The list is captured by reference and carries over from one toolbar to the next. The first
    // place is therefore the first in the order of `toolbars`, not in the stored order.
    for (ToolbarContents& t : toolbars)
        std::erase_if(t.buttons, [&controls](const ToolbarButton& b) {
            if (!b.IsControl())
                return false;
            if (std::ranges::find(controls, b.command) != controls.end())
                return true;
            controls.push_back(b.command);
            return false;
        });
    // Loaded group buttons show their group's first command; one whose
    // group is gone forgets it.
    for (ToolbarContents& t : toolbars) {
        if (t.kind == ToolbarKind::Group)
            continue;
        for (ToolbarButton& b : t.buttons) {
            if (!b.IsGroup())
                continue;
            // Looked up only after all stored toolbars are taken over, since a group may stand
            // later in the list than the toolbar with its button.
            const ToolbarContents* group = b.groupId ? Find(b.groupId) : nullptr;
            if (!group || group->kind != ToolbarKind::Group) {
                // A button stored without a group keeps its stored text, which forgetGroup would
                // replace.
                if (b.groupId != 0)
                    forgetGroup(b);
                continue;
            }
            // groupId wins over the id in the stored flags: 0x05001234 with groupId 7 becomes
            // 0x07001234.
            b.flags = (b.flags & 0x00FFFFFF) | b.groupId << 24;
            // Unlike in AdjustGroupButtons, the stored command is replaced even when the group
            // still holds it.
            b.command = PopupButtonCommand(firstCommand(*group));
        }
    }
    std::vector<uint32_t> changed;
    for (const ToolbarContents& t : toolbars) {
        // Comparing with the copy from the start leaves out a toolbar that was refilled with the
        // same contents; one missing from the copy was created here and counts as changed.
        const auto old = std::ranges::find(before, t.id, &ToolbarContents::id);
        if (old == before.end() || *old != t)
            changed.push_back(t.id);
    }
    return changed;
}

// --- Customization list, menus ------------------------------------------------

std::vector<CustomizeListEntry> CustomizeList(const ToolbarButtonLayout& layout)
{
    // Filled in three runs: commands with an image, menu commands without one, then the groups of
    // `layout`, marked true in the last field. Only the third run depends on the layout.
    std::vector<CustomizeListEntry> list;
    for (const CommandImage& image : CommandImages()) {
        const CommandRow* row = FindCommand(image.command);
        if (!row)
            continue;
        // The menu text comes first and the tip stands in for it; ExportToMenuButton prefers them
        // the other way round.
        std::u16string text = plainText(row->menuText.empty() ? row->tip : row->menuText);
        if (text.empty())
            continue;
        list.push_back({ButtonOf({image.command, 0}), std::move(text), false});
    }
    // The menu commands without an image of their own make user-defined
    // buttons: dropped, they take a user image or a text.
    for (const CommandRow& row : CommandTable()) {
        const uint32_t command = uint32_t(row.id);
        // An index of 0 or more means the command has an image and belongs to the first run.
        if (row.menuText.empty() || CommandImageIndex(command) >= 0)
            continue;
        std::u16string text = plainText(row.menuText);
        if (text.empty())
            continue;
        ToolbarButton b = ButtonOf({command, 0});
        b.userDefined = true;
        list.push_back({std::move(b), std::move(text), false});
    }
    for (const ToolbarContents& t : layout.toolbars) {
        if (t.kind != ToolbarKind::Group)
            continue;
        ToolbarButton b;
        b.flags = GroupButtonFlags(t.id);
        b.groupId = t.id;
        b.groupText = t.title;
        // An empty group is listed as well, with whatever PopupButtonCommand gives for 0.
        b.command = PopupButtonCommand(firstCommand(t));
        list.push_back({std::move(b), t.title, true});
    }
    return list;
}

// Turns a group button into a menu of its group's entries. None means that the button opens no
// group or that the group is missing; an empty group still gives a menu, with no items.
std::optional<MenuExport> ExportToMenuButton(const ToolbarButtonLayout& layout,
                                             const ToolbarButton& button)
{
    if (!button.IsGroup())
        return std::nullopt;
    const ToolbarContents* group = button.groupId ? layout.Find(button.groupId) : nullptr;
    if (!group || group->kind != ToolbarKind::Group)
        return std::nullopt;
    MenuExport out;
    out.text = button.groupText;
    for (const ToolbarButton& b : group->buttons) {
        if (b.IsSeparator()) {
            // A separator becomes an item with command 0 and no text.
            out.items.push_back({0, {}});
            continue;
        }
        if (b.command == 0xFFFFFFFF)
            continue;
        std::u16string text = b.text;
        // A text set on the button wins over the command table. A command without a row there
        // keeps an empty text.
        if (text.empty())
            if (const CommandRow* row = FindCommand(b.command))
                text = plainText(row->tip.empty() ? row->menuText : row->tip);
        out.items.push_back({b.command, std::move(text)});
    }
    return out;
}

// The result names the entries to disable, so an empty list leaves them all available.
std::vector<uint32_t> CustomizeMenuGreyed(const ToolbarButton& button)
{
    using namespace CustomizeMenu;
    if (button.IsGroup() || button.IsControl())
        return {kCopyImage, kChangeImage, kImageOnly, kTextOnly, kImageAndText};
    return {};
}

// --- Stored layout ------------------------------------------------------------

std::optional<ToolbarButtonLayout> LoadToolbarButtons(const ProfileStore& profile)
{
    // Without a stored version the bytes are not even read. The caller gets none alike for a
    // missing version, missing bytes and damaged ones.
    if (!ToolbarLayoutVersionStored(profile))
        return std::nullopt;
    const std::optional<std::vector<uint8_t>> bytes =
        LoadStateBytes(profile, kToolbarButtonsSection);
    if (!bytes)
        return std::nullopt;
    return ToolbarButtonLayout::LoadState(*bytes);
}

void AddToolbarButtons(ProfileChanges& changes, const ToolbarButtonLayout& layout)
{
    // The version travels with the bytes, because LoadToolbarButtons ignores a layout stored
    // without it.
    changes.writeInt(kLastStateSection, kVersionKey, kToolbarLayoutVersion);
    AddStateBytes(changes, kToolbarButtonsSection, layout.Serialize());
}

bool SaveToolbarButtons(const ProfileStore& profile, const ToolbarButtonLayout& layout)
{
    ProfileChanges changes;
    AddToolbarButtons(changes, layout);
    return profile.write(changes);
}

bool SaveToolbarSettings(const ProfileStore& profile, const ToolbarButtonLayout& layout,
                         std::span<const uint8_t> state)
{
    // The buttons, the toolbar state and the positions are gathered in one set of changes and
    // handed over in a single write, whose result covers them all.
    ProfileChanges changes;
    AddToolbarButtons(changes, layout);
    AddToolbarState(changes, state);
    AddFixPos(changes);
    return profile.write(changes);
}
