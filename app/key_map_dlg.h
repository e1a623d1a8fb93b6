// The keyboard-map editor's face (dialogs/model/key_map_editor.h).
//
//   RunKeyMapEditorFace  a modal dialog over the editor: the commands with
//                        their keys, a key with Shift, Ctrl and Alt to
//                        assign to the chosen command or all its keys to
//                        clear, and the line saying that the map takes
//                        effect at the next start; true on OK
#pragma once

class CKeyMapEditor;
class QWidget;

bool RunKeyMapEditorFace(QWidget* parent, CKeyMapEditor& editor);
