/*
 * Shows a raster beside a picture with the recognised texts painted on it, and lets the user step
 * through the texts, edit one and set learning options. The model holds the texts and the current
 * index; after a new choice or an edit, refresh brings the list, the counter and the painted
 * picture back in line with it. A second, smaller dialog edits a single text and its font.
 */
#include "dialogs/dlg_conv_text_image.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/dialog_picture_face.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_conv_text_image.h"
#include "dialogs/qt_field_exchange.h"

namespace {

constexpr int kFrameWidth = 320, kFrameHeight = 280;
const QColor kTextColour(0, 0, 255);
const QColor kCurrentColour(255, 0, 0);

// An item's text drawn at its point with its font: the height in the
// picture's pixels, the escapement turning the baseline.
void drawItem(QPainter& painter, const ConvTextItem& item, const QColor& colour)
{
    QFont font(QString::fromStdU16String(std::u16string(item.font.face())));
    // The height may be negative, so its sign is dropped, and a zero height becomes 1 because Qt
    // wants a positive pixel size: -16 gives 16.
    font.setPixelSize(std::max(1, std::abs(item.font.height)));
    font.setBold(item.font.weight >= 600);
    font.setItalic(item.font.italic != 0);
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // Moving the origin before rotating makes the text turn about its own point, not about the
    // picture's corner.
    painter.translate(item.x, item.y);
    // The escapement is in tenths of a degree, counterclockwise, while QPainter turns clockwise:
    // 900 becomes -90 and the text runs upwards.
    painter.rotate(-item.font.escapement / 10.0);
    // drawText places the baseline, so going down by the ascent puts the top of the text at the
    // item's point.
    painter.drawText(QPoint(0, painter.fontMetrics().ascent()),
                     QString::fromStdU16String(item.text));
    painter.restore();
}

// Paints the texts over the model's `after` picture, or over `before` while that is empty. A null
// picture is returned as it is, since a QPainter cannot draw on one.
QImage renderAfter(const CDlgConvTextImage& model)
{
    QImage image = FacePicture(model.after.Empty() ? model.before : model.after);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    for (const ConvTextItem& item : model.items)
        drawItem(painter, item, kTextColour);
    // The current text is drawn a second time, last and in red, so it covers its blue copy and any
    // neighbour it overlaps. model.current must be a valid index whenever there are items.
    if (!model.items.empty())
        drawItem(painter, model.items[size_t(model.current)], kCurrentColour);
    return image;
}

} // namespace

bool RunConvTextImageFace(QWidget* parent, CDlgConvTextImage& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("文字認識イメージ"));
    auto* grid = new QGridLayout(&dialog);
    grid->addWidget(new QLabel(QStringLiteral("変更前ラスタ図形:"), &dialog), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("変更後ベクタ図形:"), &dialog), 0, 1);
    grid->addWidget(
        NewPictureFrame(&dialog, FacePicture(model.before), kFrameWidth, kFrameHeight, "before"), 1,
        0);
    QLabel* after =
        NewPictureFrame(&dialog, renderAfter(model), kFrameWidth, kFrameHeight, "after");
    grid->addWidget(after, 1, 1);

    auto* row = new QGridLayout;
    auto* items = new QComboBox(&dialog);
    items->setObjectName(QStringLiteral("items"));
    // The rows follow the order of model.items, so a row number can be used directly as
    // model.current.
    for (const ConvTextItem& item : model.items)
        items->addItem(QString::fromStdU16String(item.text));
    auto* itemsLabel = new QLabel(QStringLiteral("認識文字(&V):"), &dialog);
    itemsLabel->setBuddy(items);
    row->addWidget(itemsLabel, 0, 0);
    row->addWidget(items, 0, 1);
    auto* edit = NamedButton(&dialog, QStringLiteral("edit"), QStringLiteral("..."));
    row->addWidget(edit, 0, 2);
    auto* counter = new QLabel(&dialog);
    counter->setObjectName(QStringLiteral("counter"));
    row->addWidget(counter, 0, 3);
    grid->addLayout(row, 2, 0, 1, 2);

    auto* group = new QGroupBox(QStringLiteral("学習設定"), &dialog);
    auto* groupLayout = new QVBoxLayout(group);
    const auto box = [&](const QString& text, const char* name) {
        auto* check = new QCheckBox(text, group);
        check->setObjectName(QString::fromLatin1(name));
        groupLayout->addWidget(check);
        ConnectFaceButton(dialog, *check, model, name);
        return check;
    };
    box(QStringLiteral("現在文字学習(&T)"), "learnCurrent");
    box(QStringLiteral("全て(&A)"), "learnAll");
    box(QStringLiteral("全てしない(&X)"), "learnNone");
    // The answer for "learnCurrent" decides for the whole group.
    group->setEnabled(model.FieldEnabled("learnCurrent"));
    grid->addWidget(group, 3, 0, 1, 2);

    auto* buttons =
        OkCancelButtons(dialog, QStringLiteral("了解(&O)"), QStringLiteral("キャンセル(&C)"));
    grid->addWidget(buttons, 4, 0, 1, 2);

    // The list, the counter and the highlighted picture follow the model.
    const auto refresh = [&model, items, counter, after] {
        // Texts are replaced in place because clearing the list would change the current index and
        // set off the handler below.
        for (int i = 0; i < items->count() && i < int(model.items.size()); ++i)
            items->setItemText(i, QString::fromStdU16String(model.items[size_t(i)].text));
        // If this moves the selection, the handler below runs, finds the index equal to
        // model.current and returns, so there is no loop.
        items->setCurrentIndex(model.current);
        counter->setText(QString::fromStdU16String(model.Counter()));
        const QImage image = renderAfter(model);
        // scaled() does not keep the proportions by default, so the picture is stretched to 318 by
        // 278.
        if (!image.isNull())
            after->setPixmap(QPixmap::fromImage(image.scaled(kFrameWidth - 2, kFrameHeight - 2)));
    };
    QObject::connect(items, &QComboBox::currentIndexChanged, &dialog,
                     [&dialog, &model, refresh](int index) {
                         if (index < 0 || index == model.current)
                             return;
                         // The index must change first, so that the loading exchange and refresh
                         // work on the newly chosen text.
                         model.current = index;
                         QtFieldExchange again(ExchangeMode::Load, dialog);
                         (void)model.UpdateData(again);
                         refresh();
                     });
    ConnectFaceButton(dialog, *edit, model, "edit");
    // Qt calls slots in the order they were connected, so refresh comes after the handling set up
    // by ConnectFaceButton on the line before and shows the edited text.
    QObject::connect(edit, &QPushButton::clicked, &dialog, refresh);
    refresh();
    return RunFaceModal(dialog, *buttons, model);
}

bool RunEditTextFace(QWidget* parent, CDlgEditText& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("認識文字変更"));
    auto* grid = new QGridLayout(&dialog);
    auto* text = new JxLineEdit(QStringLiteral("text"), &dialog);
    auto* label = new QLabel(QStringLiteral("認識文字(T):"), &dialog);
    label->setBuddy(text);
    grid->addWidget(label, 0, 0);
    grid->addWidget(text, 0, 1);
    auto* font = NamedButton(&dialog, QStringLiteral("font"), QStringLiteral("フォント(&F)..."));
    grid->addWidget(font, 0, 2);
    auto* buttons =
        OkCancelButtons(dialog, QStringLiteral("了解(&O)"), QStringLiteral("キャンセル(&C)"));
    grid->addWidget(buttons, 1, 0, 1, 3);
    // The font button goes through the model, so no font is kept in this function.
    ConnectFaceButton(dialog, *font, model, "font");
    text->setFocus();
    return RunFaceModal(dialog, *buttons, model);
}
