/*
 * Adds the caller's window flags to Qt::Tool for the base.
 */
#include "app/frame/ck_mini_frame_wnd.h"

CKMiniFrameWnd::CKMiniFrameWnd(QWidget* owner, Qt::WindowFlags extra)
    : QWidget(owner, Qt::Tool | extra)
{}
