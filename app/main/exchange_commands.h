// The exchange folder's commands on the main frame. The application shell
// lies below exchange/, so the program's entry adds them to the frame.
//
//   AddExchangeCommands   commands 33306 (single vector output), 33307
//                         (continuous output) and 34029 (old-document
//                         conversion) with their update rules
#pragma once

class CMainFrame;

void AddExchangeCommands(CMainFrame& frame);
