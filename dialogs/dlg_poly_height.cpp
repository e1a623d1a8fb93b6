/*
 * Lays out three labelled edits, for height, increment and contour interval, and runs them as a
 * modal dialog over the model. The model supplies the first two captions and decides which labels
 * are enabled. The edits' values pass through the field exchange installed on the rules object.
 */
#include "dialogs/dlg_poly_height.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

#include "app/controls/qt_jx_edit.h"
#include "dialogs/model/dlg_poly_height.h"
#include "dialogs/qt_field_exchange.h"

namespace {

// The length is passed explicitly because a string view need not end in a null.
QString fromUtf16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

} // namespace

bool RunPolyHeightFace(QWidget* parent, CDlgPolyHeight& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("高さ付け"));
    auto* grid = new QGridLayout(&dialog);
    // Builds one grid row: label, edit and, for lengths, a metre sign in the third column. The
    // model is asked about enabling by the label's name, and only the label's state is set here.
    const auto row = [&](int at, std::u16string_view text, const char* labelName, const char* field,
                         bool metres) {
        auto* label = new QLabel(fromUtf16(text), &dialog);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setEnabled(model.FieldEnabled(labelName));
        auto* edit = new JxLineEdit(QString::fromLatin1(field), &dialog);
        label->setBuddy(edit);
        grid->addWidget(label, at, 0);
        grid->addWidget(edit, at, 1);
        if (metres)
            grid->addWidget(new QLabel(QStringLiteral("ｍ"), &dialog), at, 2);
    };
    row(0, model.HeightLabel(), "heightLabel", "height", true);
    row(1, model.IncrementLabel(), "incrementLabel", "increment", true);
    row(2, u"計曲線高さ", "contourLabel", "contourInterval", false);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    grid->addWidget(buttons, 3, 0, 1, 3);
    // Must stay alive until RunFaceModal returns, and the exchange has to be installed before that
    // call.
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    return RunFaceModal(dialog, *buttons, model);
}
