// The about box: the program's picture, its product line, the maker's
// notice and OK.
//
//   CAboutDlg            the modal dialog "バージョン情報"
//   CAboutDlg::Picture   the owner-drawn picture button: the picture
//                        stretched over the dialog's whole width and 0.75
//                        of its height; nothing when there is no picture
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPushButton>

class QLabel;

inline constexpr char16_t kAboutTitle[] = u"バージョン情報";
inline constexpr char16_t kAboutProduct[] = u"Tessmarline Ver11 Rev1 Praxen LT";
inline constexpr char16_t kAboutNotice[] = u"Copyright (C) Brellow. All rights reserved.";
inline constexpr char16_t kAboutOk[] = u"了解(&O)";

class CAboutDlg : public QDialog {
public:
    class Picture : public QPushButton {
    public:
        Picture(QPixmap picture, QWidget* dialog);

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        QPixmap picture_;
        QWidget* dialog_;
    };

    // A null picture draws nothing.
    CAboutDlg(QWidget* parent, const QPixmap& picture);

    Picture& PictureButton() { return *picture_; }
    QPushButton& OkButton() { return *ok_; }
    QLabel& ProductLine() { return *product_; }
    QLabel& NoticeLine() { return *notice_; }

private:
    Picture* picture_ = nullptr;
    QPushButton* ok_ = nullptr;
    QLabel* product_ = nullptr;
    QLabel* notice_ = nullptr;
};
