#include "app/frame/command_bar.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include "app/controls/qt_jx_combo.h"
#include "app/controls/qt_jx_message_box.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_op_hatch.h"
#include "dialogs/model/dlg_set_vfilter.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "environment/option_values.h"
#include "operations/fill/op_in_fill.h"
#include "operations/op_cmd_manager.h"
#include "operations/sketch/op_in_pen_sketch.h"
#include "operations/sketch/pen_sketch_bar.h"
#include "resources/command_ids.h"

namespace {

// The active document's current operation (its transient one first) when
// it is a T; null otherwise.
template <class T>
T* currentOperationAs()
{
    CFsDoc* doc = docApp().active;
    auto* manager = doc ? dynamic_cast<COpCmdManager*>(&doc->Operations()) : nullptr;
    return manager ? dynamic_cast<T*>(manager->CurrentOp()) : nullptr;
}

VCKOpInPenSketch* currentPenSketch()
{
    return currentOperationAs<VCKOpInPenSketch>();
}

} // namespace

// The pen controls as the pen-sketch operation sets them, without calling
// it back.
class CCommandBar::PenSketchHooks : public PenSketchBar {
public:
    explicit PenSketchHooks(CCommandBar& bar) : bar_(bar) {}
    void ShowTool(int32_t id) override { bar_.SelectPenSketchTool(id, false); }
    void ShowLayer(int32_t layer) override { bar_.SetPenSketchLayer(layer, false); }
    void ShowWidth(double width) override { bar_.SetPenSketchWidth(width, false); }
    int32_t Height() const override { return bar_.height(); }

private:
    CCommandBar& bar_;
};

namespace {

using Kind = OptionControlKind;

QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Dialog units of a font: x·(average character width)/4, y·height/8.
struct DialogUnits {
    int baseX = 8;
    int baseY = 16;

    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const int letters = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        baseX = std::max(1, (letters / 26 + 1) / 2);
        baseY = std::max(1, metrics.height());
    }
    int x(int units) const { return units * baseX / 4; }
    int y(int units) const { return units * baseY / 8; }
    QRect rect(int left, int top, int width, int height) const
    {
        return {x(left), y(top), x(width), y(height)};
    }
};

// Template 308: the prompt label, the mode label and the command line, in
// dialog units; the template is 431 wide.
constexpr int kTemplateWidth = 431;
constexpr QRect kPromptUnits(2, 2, 115, 8);
constexpr QRect kModeUnits(120, 2, 9, 8);
constexpr QRect kLineUnits(131, 0, 87, 12);
// The bar is this much wider than its template.
constexpr int kExtraWidth = 160;
// Between the command line and the first option control, and between
// controls, pixels.
constexpr int kGap = 8;

// The width at which a control of the bar shows its whole text: the
// model's widths are a share of the command line's, which fonts with wide
// glyphs (or a short line) leave too narrow. 0 for controls without text.
int wholeTextWidth(QWidget& widget, Kind kind)
{
    const QFontMetrics metrics(widget.font());
    const QStyle& style = *widget.style();
    switch (kind) {
    case Kind::DropList: {
        auto& box = static_cast<QComboBox&>(widget);
        int text = 0;
        for (int i = 0; i < box.count(); ++i)
            text = std::max(text, metrics.horizontalAdvance(box.itemText(i)));
        // The style's edit field, as wide as the text with a pixel either side.
        QStyleOptionComboBox option;
        option.initFrom(&box);
        option.editable = box.isEditable();
        option.frame = box.hasFrame();
        option.subControls = QStyle::SC_All;
        int width = box.width();
        for (int tries = 0; tries < 4; ++tries) {
            option.rect = QRect(0, 0, width, box.height());
            const int field = style
                                  .subControlRect(QStyle::CC_ComboBox, &option,
                                                  QStyle::SC_ComboBoxEditField, &box)
                                  .width();
            if (field - 2 >= text)
                break;
            width += text - (field - 2);
        }
        return width;
    }
    case Kind::Label: {
        auto& label = static_cast<QLabel&>(widget);
        return metrics.horizontalAdvance(label.text()) + label.width() -
               label.contentsRect().width();
    }
    case Kind::CheckBox:
    case Kind::CheckLeft: return widget.sizeHint().width();
    case Kind::PushButton:
        // The text with the button's margin and frame, not the style's
        // least button width.
        return metrics.horizontalAdvance(static_cast<QPushButton&>(widget).text()) +
               style.pixelMetric(QStyle::PM_ButtonMargin, nullptr, &widget) +
               2 * style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &widget);
    default: return 0;
    }
}

// Template 309 of the error tip, in dialog units.
constexpr QRect kTipUnits(0, 0, 104, 28);
constexpr QRect kTipIconUnits(3, 4, 20, 20);
constexpr QRect kTipFirstUnits(25, 4, 74, 8);
constexpr QRect kTipSecondUnits(37, 15, 63, 8);

QRect inPixels(const DialogUnits& units, const QRect& r)
{
    return units.rect(r.x(), r.y(), r.width(), r.height());
}

// The pen tools' pictures: a nib of the tool's colour on the button.
QIcon toolIcon(int32_t id, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {Qt::darkBlue, Qt::darkGray, QColor(255, 220, 0),
                              QColor(240, 160, 160)};
    const QColor colour = colours[std::clamp(id - CommandBarId::kBallpoint, 0, 3)];
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(colour);
    const int m = side / 5;
    if (id == CommandBarId::kEraser) {
        painter.drawRect(m, side / 3, side - 2 * m, side / 3);
    } else {
        const QPointF nib[] = {{double(m), double(side - m)},
                               {double(side - m), double(m + side / 6)},
                               {double(side - m - side / 6), double(m)},
                               {double(m), double(side - m - side / 4)}};
        painter.drawPolygon(nib, 4);
    }
    return QIcon(pixmap);
}

// The mode combo's look. Half the command line is narrow for its four-
// character entries once the style's frame, padding and arrow strip are
// taken: the arrow keeps a narrow strip and the text gets the rest.
class NarrowArrowStyle : public QProxyStyle {
public:
    // The style's arrow is at most 8 pixels, with a separating line.
    static constexpr int kArrowStrip = 10;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        QRect r = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control != CC_ComboBox || (sub != SC_ComboBoxArrow && sub != SC_ComboBoxEditField))
            return r;
        // Worked out left to right, then mirrored for a right-to-left box.
        const QRect box = option->rect;
        QRect arrow =
            visualRect(option->direction, box,
                       QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget));
        if (arrow.width() <= kArrowStrip)
            return r;
        arrow.setLeft(arrow.right() - kArrowStrip + 1);
        if (sub == SC_ComboBoxArrow)
            return visualRect(option->direction, box, arrow);
        QRect field = visualRect(option->direction, box, r);
        const int frame = std::max(0, field.top() - box.top());
        field.setLeft(box.left() + frame);
        field.setRight(arrow.left() - 1);
        return visualRect(option->direction, box, field);
    }
};

// The bar's content: the template's controls and the option controls at
// places of their own. It asks for its whole width but takes less, so a
// narrow frame clips the bar instead of growing.
class CommandSheet : public QWidget {
public:
    using QWidget::QWidget;
    int preferredWidth = 0;
    int fixedHeight = 0;
    QSize sizeHint() const override { return {preferredWidth, fixedHeight}; }
    QSize minimumSizeHint() const override { return {0, fixedHeight}; }
};

} // namespace

// ---------------------------------------------------------------------------
// Error tip

CDlgCmdBarErr::CDlgCmdBarErr(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    const DialogUnits units(font());
    setFixedSize(inPixels(units, kTipUnits).size());
    icon_ = new QLabel(this);
    const QRect iconRect = inPixels(units, kTipIconUnits);
    icon_->setGeometry(iconRect);
    const int side = std::min(iconRect.width(), iconRect.height());
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(side, side));
    first_ = new QLabel(this);
    first_->setGeometry(inPixels(units, kTipFirstUnits));
    second_ = new QLabel(this);
    second_->setGeometry(inPixels(units, kTipSecondUnits));
    // The template's texts until the first error fills them.
    first_->setText(QStringLiteral("エラー情報１"));
    second_->setText(QStringLiteral("エラー情報２"));
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { close(); });
}

void CDlgCmdBarErr::ShowTip(const CommandBarErrorTip& tip, QPoint globalTopLeft)
{
    first_->setText(toQString(tip.first));
    second_->setText(toQString(tip.second));
    // The template's lines are sized for its own font: a longer text
    // widens its line and the tip.
    const DialogUnits units(font());
    int right = inPixels(units, kTipUnits).width();
    for (const auto& [text, place] :
         {std::pair{first_, kTipFirstUnits}, std::pair{second_, kTipSecondUnits}}) {
        QRect r = inPixels(units, place);
        r.setWidth(std::max(r.width(), text->sizeHint().width()));
        text->setGeometry(r);
        right = std::max(right, r.right() + 1 + units.x(3));
    }
    setFixedSize(right, height());
    move(globalTopLeft);
    show();
    raise();
    // A new error restarts the seconds.
    timer_.start(kSecondsShown * 1000);
}

QString CDlgCmdBarErr::FirstLine() const
{
    return first_->text();
}

QString CDlgCmdBarErr::SecondLine() const
{
    return second_->text();
}

void CDlgCmdBarErr::close()
{
    timer_.stop();
    hide();
}

void CDlgCmdBarErr::mousePressEvent(QMouseEvent*)
{
    close();
}

void CDlgCmdBarErr::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().toolTipBase());
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------
// Command bar

CCommandBar::CCommandBar(QWidget* parent) : CkExMFCToolBar(QStringLiteral("コマンドライン"), parent)
{
    setObjectName(QStringLiteral("CommandBar"));
    setMovable(false);
    sheet_ = new CommandSheet(this);
    sheet_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    prompt_ = new QLabel(QStringLiteral("コマンド"), sheet_);
    prompt_->setObjectName(QStringLiteral("3513"));
    mode_ = new QLabel(QStringLiteral("A>"), sheet_);
    mode_->setObjectName(QStringLiteral("3514"));
    line_ = new QLineEdit(sheet_);
    line_->setObjectName(QStringLiteral("3515"));
    line_->resize(inPixels(DialogUnits(font()), kLineUnits).size());
    line_->installEventFilter(this);
    placeTemplate();
    addWidget(sheet_);
    penSketchHooks_ = std::make_unique<PenSketchHooks>(*this);
    previousPenSketchBar_ = installPenSketchBar(penSketchHooks_.get());
}

CCommandBar::~CCommandBar()
{
    if (&penSketchBar() == penSketchHooks_.get())
        (void)installPenSketchBar(previousPenSketchBar_);
    delete tip_;
    tip_ = nullptr;
}

void CCommandBar::placeTemplate()
{
    const DialogUnits units(font());
    const QRect line = inPixels(units, kLineUnits);
    // The bar is as high as the command line with a little room, or as the
    // tallest control that is no list.
    int height = line.height() + 4;
    for (const auto& [id, widget] : options_)
        if (widget && !qobject_cast<QComboBox*>(widget.data()))
            height = std::max(height, widget->height());
    const auto centred = [height](QRect r) {
        r.moveTop((height - r.height()) / 2);
        return r;
    };
    // A prompt longer than the template's label widens it and moves the
    // controls after it: a prompt is read in full.
    QRect prompt = inPixels(units, kPromptUnits);
    const int needed = prompt_->fontMetrics().horizontalAdvance(prompt_->text()) +
                       2 * prompt_->margin() + 2 * prompt_->frameWidth();
    promptExtra_ = std::max(0, needed - prompt.width());
    prompt.setWidth(prompt.width() + promptExtra_);
    prompt_->setGeometry(centred(prompt));
    mode_->setGeometry(centred(inPixels(units, kModeUnits).translated(promptExtra_, 0)));
    // The width stays: the pen-sketch operation shrinks the line to none.
    const QRect lineRect = centred(line.translated(promptExtra_, 0));
    line_->setGeometry(lineRect.x(), lineRect.y(), line_->width(), lineRect.height());
    static_cast<CommandSheet*>(sheet_)->fixedHeight = height;
    sheet_->setFixedHeight(height);
    fitSheet();
}

void CCommandBar::fitSheet()
{
    const DialogUnits units(font());
    int width = units.x(kTemplateWidth) + kExtraWidth + promptExtra_;
    for (const auto& [id, widget] : options_)
        if (widget)
            width = std::max(width, widget->geometry().right() + kGap);
    static_cast<CommandSheet*>(sheet_)->preferredWidth = width;
    sheet_->updateGeometry();
}

QWidget* CCommandBar::OptionWidget(int32_t id) const
{
    const auto found = options_.find(id);
    return found == options_.end() ? nullptr : found->second.data();
}

void CCommandBar::post(uint32_t command)
{
    if (postCommand)
        postCommand(command);
}

void CCommandBar::destroyOptionWidgets()
{
    for (auto& [id, widget] : options_)
        delete widget.data();
    options_.clear();
}

void CCommandBar::createOptionWidgets()
{
    // The pen-sketch operation's controls start where the mode label was.
    const int originX =
        model_.commandLineHidden ? mode_->geometry().left() : line_->geometry().right() + 1 + kGap;
    int grown = 0;
    for (const OptionControl& c : model_.Controls()) {
        QWidget* widget = nullptr;
        int height = c.height;
        const int32_t id = c.id;
        switch (c.kind) {
        case Kind::DropList: {
            auto* box = new QComboBox(sheet_);
            for (const std::u16string& item : c.items)
                box->addItem(toQString(item));
            box->setCurrentIndex(c.selection);
            if (id == CommandBarId::kModeCombo) {
                // The box holds the style: gone with it.
                auto* style = new NarrowArrowStyle;
                style->setParent(box);
                box->setStyle(style);
            }
            QObject::connect(box, &QComboBox::currentIndexChanged, this, [this, id](int index) {
                if (!syncing_ && model_.SelectOption(id, index))
                    post(CMD_COMMAND_BAR_OPTION);
            });
            height = box->sizeHint().height(); // the list drops below
            widget = box;
            break;
        }
        case Kind::PushButton: {
            auto* button = new QPushButton(toQString(c.text), sheet_);
            if (id == CommandBarId::kPenSketchDetail) {
                // Shows whether the palette is up; a new operation's starts down.
                penSketchDetailChecked_ = false;
                button->setCheckable(true);
            }
            QObject::connect(button, &QPushButton::clicked, this,
                             [this, id] { onOptionClicked(id, false); });
            widget = button;
            break;
        }
        case Kind::CheckBox:
        case Kind::CheckLeft: {
            auto* box = new QCheckBox(toQString(c.text), sheet_);
            if (c.kind == Kind::CheckLeft)
                box->setLayoutDirection(Qt::RightToLeft);
            box->setChecked(c.checked);
            QObject::connect(box, &QCheckBox::clicked, this,
                             [this, id](bool checked) { onOptionClicked(id, checked); });
            height = box->sizeHint().height(); // centred on the bar
            widget = box;
            break;
        }
        case Kind::Label: {
            auto* label = new QLabel(toQString(c.text), sheet_);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            widget = label;
            break;
        }
        case Kind::ToolButton: {
            auto* tool = new QToolButton(sheet_);
            tool->setCheckable(true);
            tool->setAutoRaise(true);
            tool->setChecked(c.checked);
            tool->setToolTip(toQString(c.text));
            tool->setIcon(toolIcon(id, c.width));
            tool->setIconSize(QSize(c.width - 4, c.width - 4));
            QObject::connect(tool, &QToolButton::clicked, this,
                             [this, id](bool) { onOptionClicked(id, true); });
            widget = tool;
            break;
        }
        case Kind::LayerBox: {
            auto model = std::make_unique<CCmdBarLayerComboBox>(
                std::to_string(id), PrimaryMonitorScalePercent(), model_.LineHeight());
            model->FillLayers(&c.layers);
            model->SetCurSel(c.selection);
            model->layerChosen = [this](int32_t index) { SetPenSketchLayer(index, true); };
            if (!layerBoxFont_)
                layerBoxFont_ = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            auto* box = new QtComboBox(std::move(model), sheet_);
            box->setFont(*layerBoxFont_);
            height = box->sizeHint().height();
            widget = box;
            break;
        }
        case Kind::WidthBox: {
            auto model = std::make_unique<CCmdBarWidthComboBox>(std::to_string(id));
            CCmdBarWidthComboBox& width = *model;
            for (const std::u16string& item : c.items)
                (void)width.AddString(item);
            width.SetWindowText(c.text);
            width.showInputError = [this](int kind) { (void)ShowInputError(kind); };
            width.widthChosen = [this](double value) { SetPenSketchWidth(value, true); };
            auto* box = new QtComboBox(std::move(model), sheet_);
            width.showNotice = [box](std::u16string_view text) { (void)ShowNotice(text, box); };
            box->SetDroppedHeight(c.height);
            // Enter and the focus leaving commit before the edit field's
            // own handling sees them.
            box->installEventFilter(this);
            if (QLineEdit* edit = box->lineEdit())
                edit->installEventFilter(this);
            height = box->sizeHint().height();
            widget = box;
            break;
        }
        case Kind::None: break;
        }
        if (!widget)
            continue;
        widget->setObjectName(QString::number(id));
        widget->setFocusPolicy(c.kind == Kind::Label ? Qt::NoFocus : Qt::StrongFocus);
        // A control too narrow for its text grows, and the ones after it
        // move along.
        widget->setGeometry(originX + c.x + grown, 0, c.width, height);
        const int width = std::max(c.width, wholeTextWidth(*widget, c.kind));
        widget->resize(width, height);
        grown += width - c.width;
        options_[id] = widget;
    }
    placeTemplate();
    centreOptionWidgets();
}

void CCommandBar::centreOptionWidgets()
{
    const int height = sheet_->height();
    for (auto& [id, widget] : options_)
        if (widget)
            widget->move(widget->x(), (height - widget->height()) / 2);
}

bool CCommandBar::takesInput(int32_t id) const
{
    if (id == CommandBarId::kModeCombo)
        return model_.ModeComboTakesInput();
    const OptionControl* c = model_.Control(id);
    return model_.OptionControlsTakeInput() && (!c || c->enabled);
}

void CCommandBar::SetOptionSelection(int32_t id, int32_t index)
{
    if (model_.SetSelection(id, index))
        syncOptionWidgets();
}

void CCommandBar::SetOptionCheck(int32_t id, bool checked)
{
    if (model_.SetChecked(id, checked)) {
        syncOptionWidgets();
        if (id == CommandBarId::kVectorFilterCheck)
            SelectionFilterSwitch = model_.vectorFilter;
    }
}

void CCommandBar::EnableOption(int32_t id, bool enabled)
{
    if (model_.SetEnabled(id, enabled))
        syncOptionWidgets();
}

void CCommandBar::syncOptionWidgets()
{
    syncing_ = true;
    for (const OptionControl& c : model_.Controls()) {
        QWidget* widget = OptionWidget(c.id);
        if (widget)
            widget->setEnabled(takesInput(c.id));
        // The layer and width boxes show their own models.
        if (auto* box = qobject_cast<QComboBox*>(widget); box && c.kind == Kind::DropList)
            box->setCurrentIndex(c.selection);
        else if (auto* check = qobject_cast<QCheckBox*>(widget))
            check->setChecked(c.checked);
        else if (auto* tool = qobject_cast<QToolButton*>(widget))
            tool->setChecked(c.checked);
    }
    syncing_ = false;
}

void CCommandBar::RefreshForOperation(bool focus, bool rebuild)
{
    if (model_.Locked())
        return;
    if (rebuild) {
        model_.DestroyOptionControls();
        destroyOptionWidgets();
    }
    sheet_->update();
    (void)model_.RememberGeometry(width(), line_->width(), line_->height());
    if (line_->width() < model_.LineWidth())
        line_->resize(model_.LineWidth(), model_.LineHeight());

    const std::optional<CommandBarOperation> operation =
        currentOperation ? currentOperation() : std::nullopt;
    (void)model_.Refresh(operation ? &*operation : nullptr, rebuild, height(),
                         Options().General.surveyMode);
    if (model_.commandLineHidden)
        line_->resize(0, model_.LineHeight());
    prompt_->setText(toQString(model_.promptLabel));
    mode_->setText(toQString(model_.modeLabel));
    const int promptExtra = promptExtra_;
    placeTemplate();
    if (model_.ControlsChanged()) {
        destroyOptionWidgets();
        createOptionWidgets();
    } else {
        // The controls follow the prompt's new width.
        for (auto& [id, widget] : options_)
            if (widget)
                widget->move(widget->x() + promptExtra_ - promptExtra, widget->y());
        fitSheet();
        centreOptionWidgets();
    }

    mode_->setVisible(model_.modeLabelShown);
    line_->setEnabled(model_.CommandLineTakesInput());
    for (auto& [id, widget] : options_) {
        if (!widget)
            continue;
        widget->setVisible(model_.optionControlsShown);
        widget->setEnabled(takesInput(id));
    }
    line_->clear();

    if (focus) {
        if (DefersFocus()) {
            QPointer<QLineEdit> line(line_);
            QMetaObject::invokeMethod(
                this,
                [line] {
                    if (line)
                        line->setFocus();
                },
                Qt::QueuedConnection);
        } else {
            line_->setFocus();
        }
    }
}

void CCommandBar::LockInput(std::u16string_view message)
{
    model_.LockInput(message);
    line_->setEnabled(false);
    for (auto& [id, widget] : options_)
        if (widget)
            widget->setEnabled(false);
    if (!message.empty() && showMessage)
        showMessage(message);
}

void CCommandBar::UnlockInput()
{
    model_.UnlockInput();
    line_->setEnabled(true);
    for (auto& [id, widget] : options_)
        if (widget)
            widget->setEnabled(true);
    RefreshForOperation(true, false);
}

int CCommandBar::ShowInputError(int kind)
{
    if (!tip_)
        tip_ = new CDlgCmdBarErr(this);
    const CommandBarErrorTip tip = ErrorTipFor(kind);
    QWidget* anchor = OptionWidget(tip.anchor);
    if (!anchor)
        anchor = line_;
    const QPoint corner = anchor->mapToGlobal(QPoint(0, anchor->height()));
    if (tip.shown)
        tip_->ShowTip(tip, corner);
    else
        tip_->move(corner);
    RefreshForOperation(true, false);
    return 1;
}

void CCommandBar::SelectPenSketchTool(int32_t id, bool notify)
{
    model_.SelectPenSketchTool(id, notify);
    syncOptionWidgets();
    if (notify)
        usePenSketchTool(id);
}

void CCommandBar::usePenSketchTool(int32_t id)
{
    VCKOpInPenSketch* sketch = currentPenSketch();
    if (!sketch)
        return;
    if (id == CommandBarId::kEraser)
        sketch->UseEraser();
    else if (id >= CommandBarId::kBallpoint && id < CommandBarId::kEraser)
        sketch->UsePen(id - CommandBarId::kBallpoint);
}

void CCommandBar::togglePenSketchDetail()
{
    penSketchDetailChecked_ = !penSketchDetailChecked_;
    if (auto* button = qobject_cast<QPushButton*>(OptionWidget(CommandBarId::kPenSketchDetail)))
        button->setChecked(penSketchDetailChecked_);
    if (VCKOpInPenSketch* sketch = currentPenSketch())
        sketch->ShowSketchDialog(penSketchDetailChecked_ ? 1 : 0);
}

void CCommandBar::SetPenSketchLayer(int32_t index, bool notify)
{
    model_.SetPenSketchLayer(index);
    if (auto* box = dynamic_cast<QtComboBox*>(OptionWidget(CommandBarId::kPenLayer)))
        (void)box->Model().SetCurSel(index);
    if (VCKOpInPenSketch* sketch = notify ? currentPenSketch() : nullptr)
        sketch->TakeBarLayer(index);
}

void CCommandBar::SetPenSketchWidth(double width, bool notify)
{
    model_.SetPenSketchWidth(width);
    if (auto* box = dynamic_cast<QtComboBox*>(OptionWidget(CommandBarId::kPenWidth)))
        box->ModelAs<CCmdBarWidthComboBox>().SetPenWidthComboValue(width);
    if (VCKOpInPenSketch* sketch = notify ? currentPenSketch() : nullptr)
        sketch->TakeBarWidth(width);
}

bool CCommandBar::eventFilter(QObject* watched, QEvent* event)
{
    // The line keeps the focus after every step, so the frame's key table
    // must reach the drawing through it: the line edit would take Home,
    // Ctrl+A, Delete and the like for its own text. Undo and Redo are the
    // drawing's always; the other keys while the line holds no text to edit.
    if (watched == line_ && event->type() == QEvent::ShortcutOverride) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action : window()->actions()) {
            const uint32_t command = action->data().toUInt();
            if (command == 0 || action->shortcut() != pressed)
                continue;
            if (command == ID_EDIT_UNDO || command == ID_EDIT_REDO || line_->text().isEmpty()) {
                event->ignore();
                return true;
            }
        }
        return CkExMFCToolBar::eventFilter(watched, event);
    }
    auto* box = dynamic_cast<QtComboBox*>(OptionWidget(CommandBarId::kPenWidth));
    if (!box || (watched != box && watched != box->lineEdit()))
        return CkExMFCToolBar::eventFilter(watched, event);
    auto& width = box->ModelAs<CCmdBarWidthComboBox>();
    const auto isEnter = [event] {
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    };
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Enter in the box is the box's, not the frame's accelerator.
        if (isEnter()) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (isEnter()) {
            width.CommitText();
            return true;
        }
        break;
    case QEvent::FocusOut:
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            width.CommitText();
        break;
    default: break;
    }
    return CkExMFCToolBar::eventFilter(watched, event);
}

void CCommandBar::openHatchDialog()
{
    auto* fill = currentOperationAs<VCKOpInFill>();
    if (!fill)
        return;
    // The combo's solid fill (index 0) is the dialog's pattern 0.
    const OptionControl* combo = model_.Control(CommandBarId::kHatchPattern);
    const int32_t shown = combo && combo->selection > 0 ? combo->selection : 0;
    CDlgOpHatch dialog(0);
    dialog.SetHatchParams(fill->PatternValues());
    dialog.SelectPatternCode(shown);
    const int32_t chosen =
        TakeChosenPattern(dialog, dialogHost().Show(dialog), fill->PatternValues());
    if (chosen < 0)
        return;
    // The pattern is shown as chosen; the operation reads the combo when it
    // makes the fill, so nothing is posted.
    const int32_t last = model_.lastOptionId;
    (void)model_.SelectOption(CommandBarId::kHatchPattern, chosen);
    model_.lastOptionId = last;
    syncOptionWidgets();
}

void CCommandBar::openVectorFilterDialog()
{
    CFsDoc* doc = docApp().active;
    if (!doc || !EditVectorFilter(*doc))
        return;
    model_.VectorFilterChosen();
    SelectionFilterSwitch = 1;
    syncOptionWidgets();
}

void CCommandBar::onOptionClicked(int32_t id, bool checked)
{
    using Action = CommandBarModel::ClickAction;
    const Action action = model_.OptionClicked(id, checked);
    syncOptionWidgets();
    switch (action) {
    case Action::PostOptionCommand: post(CMD_COMMAND_BAR_OPTION); break;
    case Action::HatchDialog: openHatchDialog(); break;
    // The operation reads the check state when it hears of the click.
    case Action::Extension: post(CMD_COMMAND_BAR_OPTION); break;
    case Action::VectorFilterDialog: openVectorFilterDialog(); break;
    case Action::Nothing:
        // Check box 126 is the selections' filter switch.
        if (id == CommandBarId::kVectorFilterCheck)
            SelectionFilterSwitch = model_.vectorFilter;
        break;
    case Action::PenTool: usePenSketchTool(id); break;
    case Action::ClearPenSketches:
        if (VCKOpInPenSketch* sketch = currentPenSketch())
            sketch->DeleteAllSketches();
        break;
    case Action::PenSketchDetail: togglePenSketchDetail(); break;
    }
}
