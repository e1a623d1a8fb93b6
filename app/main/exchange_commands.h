// The exchange folder's commands on the main frame. The application shell
// lies below exchange/, so the program's entry adds them to the frame.
//
//   AddExchangeCommands   command 33306 (single vector output) with its
//                         update rule
#pragma once

class CMainFrame;

void AddExchangeCommands(CMainFrame& frame);
