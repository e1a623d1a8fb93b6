// The small floating frame of the notice pop-up and the fly-out toolbars:
// a tool window that stays above the window that owns it, has no entry of
// its own among the desktop's windows and goes with its owner.
#pragma once

#include <QWidget>

class CKMiniFrameWnd : public QWidget {
public:
    explicit CKMiniFrameWnd(QWidget* owner = nullptr, Qt::WindowFlags extra = {});
};
