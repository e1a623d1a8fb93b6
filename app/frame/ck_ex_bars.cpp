/*
 * Builds the status bar's labels from the pane table and gives access to them by position or by
 * id. The labels are stored in table order, so a position that CommandToIndex finds in the table
 * also selects the right label in Pane and SetPaneText. No pane can be looked up until
 * SetDefaultIndicators has run, since the pane count starts at zero.
 */
#include "app/frame/ck_ex_bars.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

std::optional<std::u16string> IndicatorText(uint32_t id)
{
    switch (id) {
    case kIndicatorSelectMode: return u"選択モード ベクタ";
    case kIndicatorConvertMode: return u"変換モード CAD";
    case kIndicatorUnit: return u"単位 mm ";
    case kIndicatorScale: return u"尺度 1/1      ";
    default: return std::nullopt;
    }
}

bool CkExStatusBar::SetDefaultIndicators(std::optional<std::u16string> (*texts)(uint32_t))
{
    // The old labels go first, so that a second call replaces the panes instead of adding to them;
    // pointers obtained from Pane before the call are no longer valid.
    for (int i = 0; i < count_; ++i) {
        removeWidget(panes_[size_t(i)]);
        delete panes_[size_t(i)];
        panes_[size_t(i)] = nullptr;
    }
    count_ = 0;

    bool all = true;
    const QFontMetrics metrics(font());
    for (const StatusPane& row : kStatusPanes) {
        auto* pane = new QLabel(this);
        pane->setFrameShape(QFrame::NoFrame);
        pane->setProperty("paneId", row.id);
        if (row.id == 0) {
            const QScreen* screen = QGuiApplication::primaryScreen();
            pane->setMinimumWidth(screen ? screen->geometry().width() / 4 : 0);
            addWidget(pane, 1);
        } else {
            const std::optional<std::u16string> text = texts(row.id);
            if (text) {
                const QString shown = toQString(*text);
                // Trailing blanks count: the width is for the longest text.
                pane->setMinimumWidth(metrics.horizontalAdvance(shown));
                pane->setText(shown);
            } else {
                // The pane is still added without its text, so the positions after it keep
                // matching the table.
                all = false;
            }
            if (!row.tip.empty())
                pane->setToolTip(toQString(row.tip));
            addPermanentWidget(pane, 1);
        }
        panes_[size_t(count_++)] = pane;
    }
    return all;
}

QLabel* CkExStatusBar::Pane(int index) const
{
    return index >= 0 && index < count_ ? panes_[size_t(index)] : nullptr;
}

// Searches just the panes built so far: 59146 gives 3 after SetDefaultIndicators and -1 before it.
int CkExStatusBar::CommandToIndex(uint32_t id) const
{
    for (int i = 0; i < count_; ++i)
        if (kStatusPanes[size_t(i)].id == id)
            return i;
    return -1;
}

void CkExStatusBar::SetPaneText(int index, std::u16string_view text)
{
    if (QLabel* pane = Pane(index))
        pane->setText(toQString(text));
}
