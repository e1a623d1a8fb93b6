/*
 * Shows the dimension element settings over a CDlgOpDefDim and keeps a preview picture in step
 * with the two style lists. A change in either list takes the fields into the model, reports the
 * list's name to OnButton and then draws whatever Preview gives. The handlers refer to locals of
 * the run function, which stay alive until the modal run returns.
 */
#include "dialogs/dlg_op_def_dim.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>

#include "dialogs/dialog_picture_face.h"
#include "dialogs/dim_face_rows.h"
#include "dialogs/face_parts.h"
#include "dialogs/model/dlg_op_def_dim.h"
#include "dialogs/qt_field_exchange.h"

namespace {

void ShowPicture(QLabel& frame, const CDlgOpDefDim& model)
{
    // The picture is stretched to the frame less one pixel on each side for the box line, so a
    // frame 100 wide gets a picture 98 wide. A null image empties the frame instead of leaving the
    // previous style's picture there.
    const QImage image = FacePicture(model.Preview());
    if (image.isNull())
        frame.clear();
    else
        frame.setPixmap(QPixmap::fromImage(image.scaled(frame.width() - 2, frame.height() - 2)));
}

} // namespace

int RunOpDefDimFace(QWidget* parent, CDlgOpDefDim& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("寸法要素の環境設定"));
    auto* grid = new QGridLayout(&dialog);

    auto* ratio = new QGroupBox(QStringLiteral("文字比率"), &dialog);
    auto* ratioGrid = new QGridLayout(ratio);
    AddEditRow(dialog, *ratioGrid, 0, 0, u"小数点以下(&D)：", "deciRate");
    ratioGrid->addWidget(new QLabel(QStringLiteral("%"), &dialog), 0, 2);
    grid->addWidget(ratio, 0, 0);

    auto* styles = new QGroupBox(QStringLiteral("寸法記入"), &dialog);
    auto* styleGrid = new QGridLayout(styles);
    QComboBox* normal = AddComboRow(dialog, *styleGrid, 0, 0, u"通常(&N)：", "normal",
                                    {u"MOD1", u"MOD2", u"MOD3", u"MOD4"}, model.normal);
    QComboBox* progressive = AddComboRow(dialog, *styleGrid, 1, 0, u"累進(&R)：", "progressive",
                                         {u"MOD1", u"MOD2"}, model.progressive);
    grid->addWidget(styles, 1, 0);

    auto* previewBox = new QGroupBox(QStringLiteral("プレビュー"), &dialog);
    auto* previewLayout = new QGridLayout(previewBox);
    auto* frame = new QLabel(&dialog);
    frame->setObjectName(QStringLiteral("preview"));
    frame->setFrameShape(QFrame::Box);
    // The size has to be fixed before the first ShowPicture, which reads the frame's width and
    // height while no layout has run yet.
    frame->setFixedSize(CDlgOpDefDim::kPreviewSize, CDlgOpDefDim::kPreviewSize);
    previewLayout->addWidget(frame, 0, 0);
    grid->addWidget(previewBox, 0, 1, 2, 1);
    ShowPicture(*frame, model);

    // A style chosen takes the fields, as the combos' own notices do, and
    // shows that style's picture.
    const auto chosen = [&](const char* button) {
        // Fields that do not pass end the handler here: OnButton is not called and the picture
        // stays as it was. The picture comes last because Preview reads the model that OnButton
        // has just worked on.
        QtFieldExchange take(ExchangeMode::Save, dialog);
        if (!model.UpdateData(take))
            return;
        (void)model.OnButton(button);
        ShowPicture(*frame, model);
    };
    // Connected after both lists are filled, so filling them does not run the handler.
    QObject::connect(normal, &QComboBox::currentIndexChanged, &dialog,
                     [chosen](int) { chosen("normal"); });
    QObject::connect(progressive, &QComboBox::currentIndexChanged, &dialog,
                     [chosen](int) { chosen("progressive"); });

    auto* buttons = new QDialogButtonBox(&dialog);
    auto* save = NamedButton(&dialog, QStringLiteral("save"), QStringLiteral("保存(&S)"));
    buttons->addButton(save, QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("了解(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル(&C)"), QDialogButtonBox::RejectRole);
    ConnectFaceButton(dialog, *save, model, "save");
    grid->addWidget(buttons, 2, 0, 1, 2);
    // Must stay in scope through the modal run; being declared after the dialog, it is destroyed
    // before it.
    JxDialogRules rules(dialog, model);
    rules.SetFieldExchange(FaceFieldExchange(dialog));
    return RunFaceModalCode(dialog, *buttons, model);
}
