// Rows the dimension dialogs' faces share: a labelled edit and a labelled
// combo whose position is the model's value itself.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QStringList>

#include "app/controls/qt_jx_edit.h"

// Builds captioned rows in a dialog's grid, the caption at the given column and the field one to
// its right. An edit row carries just a field name, while a combo row is tied to the caller's
// integer and writes each new position straight into it. Texts arrive as UTF-16 views and are
// copied into QStrings with their explicit length, so they need no terminator.
inline QString FaceText(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

inline JxLineEdit* AddEditRow(QDialog& dialog, QGridLayout& grid, int row, int column,
                              std::u16string_view label, const char* field)
{
    auto* edit = new JxLineEdit(QString::fromLatin1(field), &dialog);
    auto* caption = new QLabel(FaceText(label), &dialog);
    caption->setBuddy(edit);
    grid.addWidget(caption, row, column);
    grid.addWidget(edit, row, column + 1);
    return edit;
}

// A combo that keeps `value` at its position; -1 shows no selection.
inline QComboBox* AddComboRow(QDialog& dialog, QGridLayout& grid, int row, int column,
                              std::u16string_view label, const char* field,
                              const QStringList& items, int32_t& value)
{
    auto* box = new QComboBox(&dialog);
    box->setObjectName(QString::fromLatin1(field));
    box->addItems(items);
    // Set before the connection below, so neither filling the list, which selects entry 0, nor
    // this call writes to `value`.
    box->setCurrentIndex(value);
    // The lambda holds a reference, so `value` must outlive the dialog; the dialog as context ends
    // the connection with it.
    QObject::connect(box, &QComboBox::currentIndexChanged, &dialog,
                     [&value](int index) { value = index; });
    auto* caption = new QLabel(FaceText(label), &dialog);
    caption->setObjectName(QString::fromLatin1(field) + QStringLiteral("Label"));
    caption->setBuddy(box);
    grid.addWidget(caption, row, column);
    grid.addWidget(box, row, column + 1);
    return box;
}

inline QComboBox* AddComboRow(QDialog& dialog, QGridLayout& grid, int row, int column,
                              std::u16string_view label, const char* field,
                              std::initializer_list<std::u16string_view> items, int32_t& value)
{
    // Copies the views, so the braced list need not outlive the call.
    QStringList texts;
    for (const std::u16string_view item : items)
        texts << FaceText(item);
    return AddComboRow(dialog, grid, row, column, label, field, texts, value);
}

template <class Names>
QStringList FaceTexts(const Names& names)
{
    QStringList texts;
    for (const auto& name : names)
        texts << FaceText(name);
    return texts;
}
