#include "app/about_dlg.h"

#include <QLabel>
#include <QPainter>

namespace {

// The layout of the dialog's template, in pixels.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kPictureHeight = kHeight * 3 / 4;

} // namespace

CAboutDlg::Picture::Picture(QPixmap picture, QWidget* dialog)
    : QPushButton(dialog), picture_(std::move(picture)), dialog_(dialog)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
}

// The picture covers the dialog's width and three quarters of its height,
// whatever the button's own size; the button clips it.
void CAboutDlg::Picture::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    const QRect client = dialog_->contentsRect();
    painter.drawPixmap(QRect(0, 0, client.width(), static_cast<int>(client.height() * 0.75)),
                       picture_);
}

CAboutDlg::CAboutDlg(QWidget* parent, const QPixmap& picture) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf16(kAboutTitle));
    setFixedSize(kWidth, kHeight);

    picture_ = new Picture(picture, this);
    picture_->setGeometry(0, 0, kWidth, kPictureHeight);

    product_ = new QLabel(QString::fromUtf16(kAboutProduct), this);
    product_->setGeometry(16, kPictureHeight + 8, kWidth - 120, 20);
    notice_ = new QLabel(QString::fromUtf16(kAboutNotice), this);
    notice_->setGeometry(16, kPictureHeight + 36, kWidth - 120, 20);

    ok_ = new QPushButton(QString::fromUtf16(kAboutOk), this);
    ok_->setGeometry(kWidth - 96, kPictureHeight + 20, 80, 28);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}
