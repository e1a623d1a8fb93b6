// The toolbar customise dialog without windows: the toolbars with their
// titles and shown state, the fixed position, the icon size and the
// toolbars to reset, and what OK does with them.
//
//   ToolbarIconKind        the manager's image kinds (small, large, extra
//                          large)
//   ToolbarCustomizeEntry  one toolbar: id, title, shown
//   ToolbarCustomizeState  what the dialog shows
//   ToolbarCustomizeApply  what OK changes, each part only when it differs
//                          from the state the dialog opened with
//   ToolbarCustomize       the dialog's edits; Apply() lists the changes
//                          (toolbars made or deleted meanwhile have none)
//
// Resets come first when applied; a reset toolbar's new buttons take the
// manager's current sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class ToolbarIconKind : int32_t { Small = 0, Large = 1, ExtraLarge = 2 };

struct ToolbarCustomizeEntry {
    uint32_t id = 0;
    std::u16string title;
    bool shown = true;
    bool operator==(const ToolbarCustomizeEntry&) const = default;
};

struct ToolbarCustomizeState {
    std::vector<ToolbarCustomizeEntry> toolbars;
    bool fixedPosition = false;
    ToolbarIconKind iconKind = ToolbarIconKind::Small;
};

struct ToolbarCustomizeApply {
    std::vector<uint32_t> reset;             // in list order
    std::vector<uint32_t> toggle;            // toolbars to show or hide
    std::optional<bool> fixedPosition;       // the new flag
    std::optional<ToolbarIconKind> iconKind; // the new kind
    bool operator==(const ToolbarCustomizeApply&) const = default;
};

class ToolbarCustomize {
public:
    explicit ToolbarCustomize(ToolbarCustomizeState initial);

    const ToolbarCustomizeState& State() const { return state_; }
    size_t Count() const { return state_.toolbars.size(); }

    // An index past the list is ignored.
    void SetShown(size_t index, bool shown);
    // A toolbar made or deleted while the dialog is open (a user toolbar):
    // it has nothing to apply.
    void AddToolbar(ToolbarCustomizeEntry entry);
    void RemoveToolbar(size_t index);
    void SetFixedPosition(bool on) { state_.fixedPosition = on; }
    void SetIconKind(ToolbarIconKind kind) { state_.iconKind = kind; }
    void ResetOne(size_t index);
    void ResetAll();
    bool IsReset(size_t index) const;

    ToolbarCustomizeApply Apply() const;

private:
    ToolbarCustomizeState initial_;
    ToolbarCustomizeState state_;
    std::vector<bool> reset_;
};
