/*
 * Edits a working copy of the dialog's state beside the copy it opened with, and Apply lists only
 * what differs. Both toolbar lists and the reset flags are parallel: an index means the same
 * toolbar in all three, so adding and removing must touch all of them.
 */
#include "dialogs/model/toolbar_customize.h"

#include <utility>

ToolbarCustomize::ToolbarCustomize(ToolbarCustomizeState initial)
    : initial_(std::move(initial)), state_(initial_), reset_(initial_.toolbars.size(), false)
{}

void ToolbarCustomize::SetShown(size_t index, bool shown)
{
    if (index < state_.toolbars.size())
        state_.toolbars[index].shown = shown;
}

void ToolbarCustomize::AddToolbar(ToolbarCustomizeEntry entry)
{
    // This copy has to come before the move below, which may leave the title empty.
    initial_.toolbars.push_back(entry);
    state_.toolbars.push_back(std::move(entry));
    reset_.push_back(false);
}

void ToolbarCustomize::RemoveToolbar(size_t index)
{
    if (index >= state_.toolbars.size())
        return;
    initial_.toolbars.erase(initial_.toolbars.begin() + std::ptrdiff_t(index));
    state_.toolbars.erase(state_.toolbars.begin() + std::ptrdiff_t(index));
    reset_.erase(reset_.begin() + std::ptrdiff_t(index));
}

void ToolbarCustomize::ResetOne(size_t index)
{
    if (index < reset_.size())
        reset_[index] = true;
}

void ToolbarCustomize::ResetAll()
{
    reset_.assign(reset_.size(), true);
}

bool ToolbarCustomize::IsReset(size_t index) const
{
    return index < reset_.size() && reset_[index];
}

ToolbarCustomizeApply ToolbarCustomize::Apply() const
{
    ToolbarCustomizeApply apply;
    for (size_t i = 0; i < state_.toolbars.size(); ++i) {
        if (reset_[i])
            apply.reset.push_back(state_.toolbars[i].id);
        // Comparing with the opening state means that a toolbar hidden and then shown again is not
        // listed.
        if (state_.toolbars[i].shown != initial_.toolbars[i].shown)
            apply.toggle.push_back(state_.toolbars[i].id);
    }
    if (state_.fixedPosition != initial_.fixedPosition)
        apply.fixedPosition = state_.fixedPosition;
    if (state_.iconKind != initial_.iconKind)
        apply.iconKind = state_.iconKind;
    return apply;
}
