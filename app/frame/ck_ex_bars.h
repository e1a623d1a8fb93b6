// The menu bar and the status bar of the main frame.
//
//   CkExMFCMenuBar   the embedded menu bar; frozen, it keeps no state
//   CkExStatusBar    the status bar with the program's five panes
//   kStatusPanes     the pane table: id, text measured for the width, tip
//   CkExMFCToolBar   the toolbar base (ck_ex_toolbar.h), the command
//                    bar's too
//
// Pane 0 is the message pane, a quarter of the screen wide; the others are
// as wide as their initial texts ("尺度 1/1" and six blanks for the scale,
// so that later scales fit) and show their tips. No pane has a border and
// every pane stretches.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "app/frame/ck_ex_toolbar.h"

class QLabel;

class CkExMFCMenuBar : public QMenuBar {
public:
    using QMenuBar::QMenuBar;

    // Set by the main frame: its menus are the program's, never the user's.
    int32_t frozen = 0;
};

struct StatusPane {
    uint32_t id;
    std::u16string_view tip; // empty: none
};

inline constexpr uint32_t kIndicatorSelectMode = 59144;
inline constexpr uint32_t kIndicatorConvertMode = 59145;
inline constexpr uint32_t kIndicatorUnit = 59146;
inline constexpr uint32_t kIndicatorScale = 59143;

inline constexpr std::array<StatusPane, 5> kStatusPanes{{
    {0, u""},
    {kIndicatorSelectMode, u"選択モード"},
    {kIndicatorConvertMode, u"変換モード"},
    {kIndicatorUnit, u"単位"},
    {kIndicatorScale, u"尺度"},
}};

// The string resource of an indicator id; none for an unknown id.
std::optional<std::u16string> IndicatorText(uint32_t id);

class CkExStatusBar : public QStatusBar {
public:
    using QStatusBar::QStatusBar;

    // Builds the five panes anew from kStatusPanes with texts from
    // `texts`; false when one had no text (the panes still stand).
    bool SetDefaultIndicators(std::optional<std::u16string> (*texts)(uint32_t) = IndicatorText);

    int PaneCount() const { return count_; }
    // Null for a position outside the panes.
    QLabel* Pane(int index) const;
    // The pane of an id, or -1.
    int CommandToIndex(uint32_t id) const;
    void SetPaneText(int index, std::u16string_view text);

private:
    std::array<QLabel*, kStatusPanes.size()> panes_{};
    int count_ = 0;
};
