// Dockable panes and their tabbed groups.
//
//   CaptionButton     one button of a pane's caption: hit code, glyph, state
//   CkExDockablePane  a QDockWidget with its own caption: buttons, tooltips
//                     asked of the pane, the pane menu and a help context
//                     made from the control id
//   CkExTabbedPane    a pane holding other panes as the tabs of a
//                     QTabWidget; the active tab lends it its own caption
//                     buttons, whose presses and tooltips go back to it
//
// Hit codes 8, 9, 19 and 23 to 27 are the standard caption buttons (19
// closes, 9 floats or docks the pane; the others have no Qt counterpart).
// Every other code is a pane's own button: a press reaches OnPressButtons.
// Panes are grouped through the program (AttachToTabWnd), not by dragging
// one onto another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QDockWidget>

class QMenu;
class QTabWidget;
class CkExTabbedPane;

struct CaptionButton {
    uint32_t hitCode = 0;
    std::u16string glyph; // the text the button shows
    bool pushed = false;
    bool enabled = true;

    bool operator==(const CaptionButton&) const = default;
};

inline constexpr uint32_t kHitMinimize = 8;
inline constexpr uint32_t kHitPin = 9;
inline constexpr uint32_t kHitClose = 19;
bool IsStandardCaptionButton(uint32_t hitCode);

// The pane menu's entry that turns a pane into a tabbed document.
inline constexpr int kPaneMenuTabbedDocument = -106;

class CkExDockablePane : public QDockWidget {
public:
    // Help contexts of panes: this base plus the control id.
    static constexpr uint32_t kHelpResourceBase = 0x20000;

    // `id` is the control id that GetFramePane finds the pane by.
    CkExDockablePane(uint32_t id, const QString& title, QWidget* parent = nullptr);
    ~CkExDockablePane() override;

    uint32_t Id() const { return id_; }
    // The side the pane docks on when docked in the frame's default place.
    Qt::DockWidgetArea alignment = Qt::LeftDockWidgetArea;

    // The caption starts with the close and pin buttons.
    const std::vector<CaptionButton>& CaptionButtons() const { return buttons_; }
    void SetCaptionButtons(std::vector<CaptionButton> buttons);
    void AddCaptionButton(CaptionButton button);
    // A click on a caption button: the standard ones act on the pane,
    // the others go to OnPressButtons.
    void PressCaptionButton(uint32_t hitCode);
    virtual void OnPressButtons(uint32_t hitCode);
    // The tooltip of a caption button; none when the pane has no text.
    virtual std::optional<std::u16string> OnNeedCaptionText(uint32_t hitCode) const;

    // The help context the pane gives for any point inside it.
    uint32_t OnHelpHitTest() const { return kHelpResourceBase + id_; }
    // Shows the pane's help through the frame; true: answered.
    bool OnCommandHelp();

    virtual bool CanBeTabbedDocument() const { return false; }
    // The menu of the caption's right click, before OnBeforeShowPaneMenu.
    void BuildPaneMenu(QMenu& menu);
    virtual bool OnBeforeShowPaneMenu(QMenu& menu);

    // A tabbed pane that stands where this pane stood and holds it as its
    // first tab.
    virtual CkExTabbedPane* CreateTabbedPane();
    // Joins `target`'s tabbed group (made from `target` when it is a plain
    // pane) as the active tab; the group, or null when this pane is the
    // target.
    CkExTabbedPane* AttachToTabWnd(CkExDockablePane& target);
    // The tabbed pane this pane is a tab of, if any.
    CkExTabbedPane* TabbedParent() const { return tabbedParent_; }

protected:
    void RefreshCaption();

private:
    friend class CkExTabbedPane;
    class Caption;

    uint32_t id_;
    std::vector<CaptionButton> buttons_;
    Caption* caption_ = nullptr; // the title bar widget
    CkExTabbedPane* tabbedParent_ = nullptr;
};

class CkExTabbedPane : public CkExDockablePane {
public:
    CkExTabbedPane(uint32_t id, const QString& title, QWidget* parent = nullptr);

    QTabWidget& Tabs() { return *tabs_; }
    int TabCount() const;
    CkExDockablePane* TabPane(int index) const;
    CkExDockablePane* ActivePane() const;
    // Adds the pane as a tab; its own caption hides while it is a tab.
    void AddTab(CkExDockablePane& pane, bool activate);
    void SetActiveTab(int index);
    // A hidden tab keeps its place in the group.
    void ShowTab(CkExDockablePane& pane, bool shown);
    bool IsTabShown(const CkExDockablePane& pane) const;

    void OnPressButtons(uint32_t hitCode) override;
    std::optional<std::u16string> OnNeedCaptionText(uint32_t hitCode) const override;

    // The active tab lends its buttons: called whenever the tab changes.
    void OnActivateTab();

private:
    QTabWidget* tabs_ = nullptr;
};
