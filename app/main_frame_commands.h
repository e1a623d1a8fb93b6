// The main frame's commands that act on the whole program rather than on
// one document, and the frame's knowledge of who takes a command.
//
//   AddMainFrameCommands  registers the display unit (33030-33034), the
//                         point mode (33040-33043), the automatic point
//                         mode, real-size printing and the toolbar, command
//                         bar and status bar toggles with the frame, and
//                         keeps their items' check marks as the menus open;
//                         run once the menus exist (the option dialogs are
//                         main_frame_dialogs.h's)
//   AddToolbarComboCommands
//                         the toolbar combos' commands: the line width
//                         (33801) and line type (33803) become the current
//                         ones and go to the active drawing's selection, the
//                         layer (33804) becomes its active layer; with the
//                         command bar's controls (251-253) they are enabled
//                         while a document window is active. The layer
//                         combo follows the active document. Run once the
//                         toolbars exist
//   TakenWithoutRule      whether somebody takes a command that has no
//                         update rule of its own: the frame, the
//                         application and, with a document open, its view
//                         and its handlers
//
// Toolbars are the frame's panes by their ids (140-150); a toggle is
// enabled while its toolbar exists and checked while it shows.
#pragma once

#include <cstdint>

class CMainFrame;

void AddMainFrameCommands(CMainFrame& frame);
void AddToolbarComboCommands(CMainFrame& frame);
bool TakenWithoutRule(const CMainFrame& frame, uint32_t command, bool documentOpen);
// The help index (57666); F1 and Shift+F1 are the frame's own.
void AddHelpCommands(CMainFrame& frame);
