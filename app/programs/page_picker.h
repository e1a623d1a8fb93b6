// The page choice the PDF page chooser and the TIFF page manager show: a
// list of pages, each with its number and, when one could be made, a small
// picture of it; OK (or a double click, or Enter) takes the selected page,
// Cancel none.
//
//   PageChoice        one entry: the number the choice answers with, its
//                     text and picture
//   PageChooser       how a program asks for the choice (the dialog in the
//                     programs, a given answer in tests)
//   PagePickerDialog  the dialog; the first entry starts selected
//   PickPageWithDialog  runs it modally: the chosen number, 0 on Cancel
//   PageLabel         "n ページ"
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class QDialogButtonBox;
class QListWidget;

struct PageChoice {
    int answer = 0; // from 1
    QString text;
    QImage picture; // null: the number alone
};

using PageChooser = std::function<int(const std::vector<PageChoice>&)>;

inline constexpr int kThumbnailSize = 128;

class PagePickerDialog : public QDialog {
public:
    PagePickerDialog(const QString& title, std::vector<PageChoice> choices,
                     QWidget* parent = nullptr);
    // The selected entry's answer; 0 when none is selected or the dialog
    // was not accepted.
    int chosenAnswer() const;

    QListWidget* list() const { return list_; }
    QDialogButtonBox* buttons() const { return buttons_; }

private:
    std::vector<PageChoice> choices_;
    QListWidget* list_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

int PickPageWithDialog(const QString& title, const std::vector<PageChoice>& choices);
QString PageLabel(int page);
