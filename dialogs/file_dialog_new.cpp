/*
 * Puts a side panel into Qt's own file dialog and runs the folder chooser and the preset sheet
 * that go with it. The faces hold no values of their own for long: a Load exchange fills the
 * widgets from the model, and on OK a Save exchange reads them back before the model's OnOK
 * decides whether the dialog may close. Choices that affect other widgets reach the model at once
 * through signals. Widgets are found again by object name, by the enabling rules and the refresh
 * methods alike, so a renamed widget drops out of them without an error.
 */
#include "dialogs/file_dialog_new.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

#include "app/file_dialog_columns.h"
#include "app/file_preview.h"
#include "app/qt_document_frame.h"
#include "dialogs/dialog_picture_face.h"
#include "dialogs/face_parts.h"
#include "dialogs/face_position.h"
#include "dialogs/model/dialog_host.h"
#include "dialogs/model/dlg_cnv_single.h"
#include "dialogs/model/dlg_set_dir.h"
#include "dialogs/model/file_dialog_new.h"
#include "dialogs/qt_field_exchange.h"

namespace {

// The length comes from the view, so the text needs no terminating null, and QString takes its own
// copy.
QString q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Numbered fields count from 1: "folder" and 3 give "folder3". The same call names a widget when
// it is made and finds it later.
QString fieldName(const char* field, int32_t n)
{
    return QString::fromLatin1(field) + QString::number(n);
}

// The model is held by reference and must outlive the dialog, since its signal handlers write into
// it until exec returns.
class FileDialogNewFace : public QFileDialog {
public:
    FileDialogNewFace(QWidget* parent, CKFileDialogNew& model)
        : QFileDialog(parent, q(model.caption)), model_(model)
    {
        // A native dialog would have no grid layout to take the side panel and no child line edit
        // for nameEdit() to find.
        setOption(QFileDialog::DontUseNativeDialog);
        FitDetailColumns(*this);
        // The model asks before a file is replaced, about the name written.
        setOption(QFileDialog::DontConfirmOverwrite);
        setAcceptMode(model.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        // ExistingFiles makes Qt accept several files that exist. AnyFile also lets a name through
        // that is not on disk yet, as saving needs.
        setFileMode(model.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
        filters_ = QtFileFilters(model.filters);
        setNameFilters(filters_);
        // The model counts filters from 1, the list from 0: index 2 selects filters_[1]. An index
        // of 0 or past the end leaves Qt's own selection.
        if (model.filterIndex >= 1 && model.filterIndex <= filters_.size())
            selectNameFilter(filters_[model.filterIndex - 1]);
        // The folder is set before the name, so that a bare name is looked up in the model's
        // folder and not in Qt's starting one.
        if (!model.folder.empty())
            setDirectory(q(model.folder.u16string()));
        if (!model.name.empty())
            selectFile(q(model.name));
        // The panel comes before the two connections below, as their handlers use picture_ and the
        // option widgets it creates. The filter and name set above therefore do not reach the
        // model as user choices.
        buildSide();

        // Qt also sends this when the highlight lands on a folder. Then nothing is updated and the
        // last file's picture and details stay.
        connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
            if (QFileInfo(path).isFile())
                showPreview(path);
        });
        // indexOf counts from 0 and gives -1 for an unknown filter, so the model gets 1 for the
        // first filter and 0 for none. The index is stored before OnTypeChange, so the name is
        // rewritten with the new filter already in the model, and the enabling rules run last for
        // the same reason.
        connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
            model_.filterIndex = int32_t(filters_.indexOf(filter) + 1);
            if (QLineEdit* edit = nameEdit())
                edit->setText(q(model_.OnTypeChange(edit->text().toStdU16String())));
            followCnvEnabling();
        });
    }

    // Takes OK in place of Qt's handler. A folder goes to the base class; files go through the
    // field exchange, then the model's name checks. Each refusal returns without closing, so the
    // user can correct the entry and press OK again.
    void accept() override
    {
        QStringList files = selectedFiles();
        // Qt reads a selection back from the quoted names it shows, and a
        // name holding a quote brings the folder along: folders beside
        // chosen files are none of them.
        if (model_.multiSelect &&
            std::ranges::any_of(files, [](const QString& f) { return !QFileInfo(f).isDir(); }))
            files.removeIf([](const QString& f) { return QFileInfo(f).isDir(); });
        // A folder typed in is entered, not chosen.
        if (files.isEmpty() || QFileInfo(files.front()).isDir()) {
            // The base class also deals with an empty selection. The test for empty comes first in
            // the condition because front() needs at least one entry.
            QFileDialog::accept();
            return;
        }
        // The panel's fields go to the model before OnOK, so the model decides with the options as
        // they stand on the screen.
        QtFieldExchange dx(ExchangeMode::Save, *this);
        if (!model_.UpdateData(dx))
            return;
        // In multi-selection all paths travel in the one name string, quoted so that the model can
        // split them again. A single path is handed over as it is.
        model_.name = model_.multiSelect ? quotedNames(files) : files.front().toStdU16String();
        // Read again although filterSelected stores it too: that signal comes only when the user
        // picks a filter. A model that started with index 0 and an untouched filter box gets 1
        // here.
        model_.filterIndex = int32_t(filters_.indexOf(selectedNameFilter()) + 1);
        if (!model_.OnOK())
            return;
        // Goes past QFileDialog::accept, which would judge the names again by Qt's rules after the
        // model has agreed to them.
        QDialog::accept();
    }

private:
    // Several files as the model reads them, whatever their names hold.
    static std::u16string quotedNames(const QStringList& files)
    {
        std::vector<std::u16string> names;
        for (const QString& file : files)
            names.push_back(file.toStdU16String());
        return QuoteFileNames(names);
    }

    // Finds the name box inside Qt's dialog by the object name Qt gives it. The result can be
    // null, so callers test it before use.
    QLineEdit* nameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    // Builds the panel from top to bottom, and only then loads the values, since the exchange can
    // fill only widgets that exist. What stands between the preview and the folder buttons depends
    // on the model.
    void buildSide()
    {
        auto* side = new QWidget(this);
        side->setObjectName(QStringLiteral("previewPanel"));
        auto* column = new QVBoxLayout(side);
        column->setContentsMargins(0, 0, 0, 0);

        auto* check = new QCheckBox(QStringLiteral("プレビュー"), side);
        check->setObjectName(QStringLiteral("preview"));
        // Set before toggled is connected, so the starting state is not reported to the model as a
        // click.
        check->setChecked(model_.previewOn);
        column->addWidget(check);
        picture_ = new QLabel(side);
        picture_->setObjectName(QStringLiteral("previewPicture"));
        picture_->setFrameShape(QFrame::Panel);
        picture_->setFrameShadow(QFrame::Raised);
        picture_->setLineWidth(2);
        // The frame takes 2 pixels on each side, hence 4 more in each direction: the inside is
        // left at exactly kPreviewWidth by kPreviewHeight.
        picture_->setFixedSize(kPreviewWidth + 4, kPreviewHeight + 4);
        picture_->setAlignment(Qt::AlignCenter);
        column->addWidget(picture_);
        // The model is told first, then the display follows. Switching on previews the selected
        // file at once, without waiting for another selection; switching off, or having no file
        // selected, redraws from what the model holds after OnEditClicked.
        connect(check, &QCheckBox::toggled, this, [this](bool on) {
            model_.previewOn = on;
            model_.OnEditClicked("preview");
            const QStringList files = selectedFiles();
            if (on && !files.isEmpty() && QFileInfo(files.front()).isFile())
                showPreview(files.front());
            else
                showInfo();
        });

        // The type test comes before cadMode, so a CDlgCnvSingle gets the conversion options
        // whatever that flag says. The check and the picture are hidden, not left out, because
        // showInfo still writes to picture_ when a file is highlighted.
        if (auto* single = dynamic_cast<CDlgCnvSingle*>(&model_)) {
            // The output's options take the place of the preview.
            check->hide();
            picture_->hide();
            setLabelText(QFileDialog::Accept, QStringLiteral("了解(&O)"));
            column->addWidget(buildCnvOptions(side, *single));
        } else if (model_.cadMode) {
            column->addWidget(buildCadOptions(side));
        } else {
            column->addWidget(buildInfo(side));
        }

        auto* folders = new QGroupBox(QStringLiteral("フォルダ"), side);
        auto* grid = new QGridLayout(folders);
        // n counts from 1 as in the field names, while grid columns and the model's arrays count
        // from 0: folder 1 sits in column 0.
        for (int32_t n = 1; n <= kUserFolderCount; ++n) {
            auto* button = new QToolButton(folders);
            button->setObjectName(fieldName("folder", n));
            button->setIconSize(QSize(kFolderPictureSize, kFolderPictureSize));
            auto* label = new QLabel(folders);
            label->setObjectName(fieldName("folderName", n));
            label->setAlignment(Qt::AlignHCenter);
            grid->addWidget(button, 0, n - 1, Qt::AlignHCenter);
            grid->addWidget(label, 1, n - 1);
            // n is captured by value, since the loop variable is gone by the time a button is
            // clicked.
            connect(button, &QToolButton::clicked, this, [this, n] { goToFolder(n); });
        }
        auto* settings =
            NamedButton(folders, QStringLiteral("folderSettings"), QStringLiteral("フォルダ設定"));
        grid->addWidget(settings, 2, 0, 1, kUserFolderCount);
        connect(settings, &QPushButton::clicked, this, [this] { editFolders(); });
        column->addWidget(folders);
        column->addStretch(1);
        // Needs the loop above to have run: it looks up every button and label by name and uses
        // them without a null test.
        showFolders();

        // Qt's own dialog lays itself out on a grid: the panel goes right.
        if (auto* own = qobject_cast<QGridLayout*>(layout()))
            own->addWidget(side, 0, own->columnCount(), own->rowCount(), 1);
        // Comes after all panel widgets are made, as the exchange loads into existing fields.
        QtFieldExchange load(ExchangeMode::Load, *this);
        model_.DoDataExchange(load);
        // Loading a value equal to the widget's present one sends no signal, so the enabling rules
        // are applied once here in any case.
        followCnvEnabling();
    }

    // Makes the conversion options. The checks and the split choice write to the model at once
    // because other fields depend on them; the unit and the vertex count are left to the exchange
    // on OK.
    QWidget* buildCnvOptions(QWidget* parent, CDlgCnvSingle& single)
    {
        auto* box = new QGroupBox(QStringLiteral("変換設定"), parent);
        box->setObjectName(QStringLiteral("cnvOptions"));
        auto* grid = new QGridLayout(box);
        auto* split = new QComboBox(box);
        // The object names here are the field names passed to the model's FieldEnabled, so the two
        // sides must agree on the spelling.
        split->setObjectName(QStringLiteral("split"));
        // The order of the items is their meaning: the index is stored as single.split, so the
        // second item gives 1 and the last gives 3.
        for (const char16_t* item : {u"単一レイヤ", u"レイヤ名分割", u"要素分割", u"線幅分割"})
            split->addItem(QString::fromUtf16(item));
        grid->addWidget(split, 0, 0, 1, 2);
        auto* widths = new QPushButton(QStringLiteral("設定(&P)..."), box);
        widths->setObjectName(QStringLiteral("widths"));
        grid->addWidget(widths, 0, 2);
        // Names, places and returns a check box across the full width of the grid. The box is
        // returned so that it can be tied to its model field below.
        const auto addCheck = [&](const char* name, const char* text, int row) {
            auto* c = new QCheckBox(QString::fromUtf8(text), box);
            c->setObjectName(QString::fromLatin1(name));
            grid->addWidget(c, row, 0, 1, 3);
            return c;
        };
        QCheckBox* vectOnly = addCheck("vectOnly", "ベクタ要素のみ(&V)", 1);
        auto* unitBox = new QGroupBox(QStringLiteral("単位系(&U):"), box);
        auto* unitRow = new QHBoxLayout(unitBox);
        // A button group is no widget and takes no place in the layout; it makes the two buttons
        // exclusive and gives them the numbers 0 for millimetres and 1 for inches.
        auto* units = new QButtonGroup(this);
        units->setObjectName(QStringLiteral("unit"));
        auto* mm = new QRadioButton(QStringLiteral("ミリ"), unitBox);
        auto* inch = new QRadioButton(QStringLiteral("インチ"), unitBox);
        units->addButton(mm, 0);
        units->addButton(inch, 1);
        unitRow->addWidget(mm);
        unitRow->addWidget(inch);
        grid->addWidget(unitBox, 2, 0, 1, 3);
        QCheckBox* enableLayer = addCheck("enableLayer", "レイヤ名を有効にする(&L)", 3);
        QCheckBox* outRast = addCheck("outRastImage", "イメージのファイル名を出力する(&E)", 4);
        QCheckBox* outBlock = addCheck("outBlock", "BLOCK図形として出力する(&B)", 5);
        QCheckBox* dimAnalyze = addCheck("dimAnalyze", "寸法要素として出力する(&G)", 6);
        auto* polyCut = new QCheckBox(QStringLiteral("ポリライン頂点数制限(&C)"), box);
        polyCut->setObjectName(QStringLiteral("polyCut"));
        grid->addWidget(polyCut, 7, 0, 1, 3);
        auto* count = new QSpinBox(box);
        count->setObjectName(QStringLiteral("polyCutNum"));
        count->setRange(INT_MIN, INT_MAX); // the model checks the range
        count->setButtonSymbols(QAbstractSpinBox::NoButtons);
        grid->addWidget(new QLabel(QStringLiteral("頂点数"), box), 8, 0);
        grid->addWidget(count, 8, 1, 1, 2);

        auto* fileBox = new QGroupBox(QStringLiteral("変換設定ファイル"), box);
        auto* fileGrid = new QGridLayout(fileBox);
        auto* paramFile = new QLineEdit(fileBox);
        paramFile->setObjectName(QStringLiteral("paramFile"));
        paramFile->setReadOnly(true);
        paramFile->setMinimumWidth(200);
        fileGrid->addWidget(paramFile, 0, 0, 1, 2);
        auto* load = new QPushButton(QStringLiteral("読込み(&Y)..."), fileBox);
        load->setObjectName(QStringLiteral("load"));
        auto* save = new QPushButton(QStringLiteral("保存(&H)..."), fileBox);
        save->setObjectName(QStringLiteral("save"));
        fileGrid->addWidget(load, 1, 0);
        fileGrid->addWidget(save, 1, 1);
        grid->addWidget(fileBox, 9, 0, 1, 3);

        // The choices that change what is enabled go to the model at once.
        connect(split, &QComboBox::currentIndexChanged, this, [this, &single](int index) {
            single.split = index;
            followCnvEnabling();
        });
        // Pairs each check box with the model field it sets. The fields belong to the model and
        // outlive the dialog; the table itself does not, so the handlers below copy the pointer
        // out of it.
        const struct {
            QCheckBox* box;
            bool* value;
        } checks[] = {{vectOnly, &single.vectOnly}, {outRast, &single.outRastImage},
                      {polyCut, &single.polyCut},   {enableLayer, &single.enableLayer},
                      {outBlock, &single.outBlock}, {dimAnalyze, &single.dimAnalyze}};
        for (const auto& c : checks)
            connect(c.box, &QCheckBox::toggled, this, [this, value = c.value](bool on) {
                *value = on;
                // Follows the assignment, as the rules are worked out from the model's values and
                // would otherwise answer for the old state.
                followCnvEnabling();
            });
        // Without auto-default these buttons do not take the Enter key from the dialog's OK. Qt
        // calls slots in the order they were connected, so the model's handler goes first and the
        // enabling is refreshed from its outcome.
        for (QPushButton* b : {widths, load, save}) {
            b->setAutoDefault(false);
            ConnectFaceButton(*this, *b, model_, b->objectName().toStdString());
            connect(b, &QPushButton::clicked, this, [this] { followCnvEnabling(); });
        }
        return box;
    }

    // The options' enabling rules after a choice or a filter change.
    void followCnvEnabling()
    {
        // The group exists only for a conversion model. The filter handler calls this for every
        // kind of model, and for the others it ends here.
        auto* options = findChild<QGroupBox*>(QStringLiteral("cnvOptions"));
        if (!options)
            return;
        // Unnamed widgets, such as captions and inner group boxes, are no fields of the model and
        // keep their state. Names starting with "qt_" belong to parts Qt makes itself, such as the
        // line edit inside a spin box.
        for (QWidget* w : options->findChildren<QWidget*>())
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
                w->setEnabled(model_.FieldEnabled(w->objectName().toStdString()));
    }

    // Makes the value labels empty; showInfo finds them by these names and fills them once there
    // is something to show.
    QWidget* buildInfo(QWidget* parent)
    {
        auto* box = new QGroupBox(QStringLiteral("プロパティ"), parent);
        auto* grid = new QGridLayout(box);
        const struct {
            const char* field;
            const char16_t* label;
        } rows[] = {{"infoSize", u"サイズ:"},
                    {"infoCreated", u"作成日時:"},
                    {"infoModified", u"更新日時:"},
                    {"infoAccessed", u"アクセス日時:"}};
        int row = 0;
        for (const auto& r : rows) {
            auto* value = new QLabel(box);
            value->setObjectName(QString::fromLatin1(r.field));
            grid->addWidget(new QLabel(QString::fromUtf16(r.label), box), row, 0);
            // The row moves on only here, after the caption has used it, so caption and value
            // share a line.
            grid->addWidget(value, row++, 1);
        }
        return box;
    }

    // Makes the append options. Apart from the layer number's enabling, nothing here is connected:
    // the values come with the Load exchange and go back with the Save exchange on OK.
    QWidget* buildCadOptions(QWidget* parent)
    {
        auto* box = new QGroupBox(QStringLiteral("読込オプション"), parent);
        auto* grid = new QGridLayout(box);
        // The spin boxes take more than the model's ranges, so that the
        // range check of the exchange says what is wrong.
        auto* rotation = new QDoubleSpinBox(box);
        rotation->setObjectName(QStringLiteral("rotation"));
        rotation->setRange(-1e6, 1e6);
        // A spin box rounds to its decimals, two by default: 1.2345 would turn into 1.23 as soon
        // as it was loaded.
        rotation->setDecimals(6);
        auto* scale = new QDoubleSpinBox(box);
        scale->setObjectName(QStringLiteral("scale"));
        scale->setRange(-1e6, 1e6);
        scale->setDecimals(6);
        grid->addWidget(new QLabel(QStringLiteral("回転角"), box), 0, 0);
        grid->addWidget(rotation, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("°"), box), 0, 2);
        grid->addWidget(new QLabel(QStringLiteral("倍率"), box), 0, 3);
        grid->addWidget(scale, 0, 4);
        auto* group = new QCheckBox(QStringLiteral("グループ化"), box);
        group->setObjectName(QStringLiteral("group"));
        auto* assign = new QCheckBox(QStringLiteral("レイヤ指定"), box);
        assign->setObjectName(QStringLiteral("layerAssign"));
        auto* layer = new QSpinBox(box);
        layer->setObjectName(QStringLiteral("layer"));
        layer->setRange(-1000, 1000);
        grid->addWidget(group, 1, 0, 1, 2);
        grid->addWidget(assign, 1, 2, 1, 2);
        grid->addWidget(layer, 1, 4);
        auto* width = new QCheckBox(QStringLiteral("文字幅調整"), box);
        width->setObjectName(QStringLiteral("textWidth"));
        grid->addWidget(width, 2, 0, 1, 5);
        auto* hidden = new QCheckBox(QStringLiteral("非表示レイヤを読込まない"), box);
        hidden->setObjectName(QStringLiteral("skipHidden"));
        grid->addWidget(hidden, 3, 0, 1, 5);
        // The layer number can be edited only while the check is on. The signal comes on a change
        // alone, so the starting state is set from the model in the next statement.
        connect(assign, &QCheckBox::toggled, layer, &QWidget::setEnabled);
        layer->setEnabled(model_.layerAssign);
        return box;
    }

    // Copies the presets' pictures, paths and names from the model to the buttons. It changes
    // existing widgets only, so it can run again after each visit to the settings.
    void showFolders()
    {
        for (int32_t n = 1; n <= kUserFolderCount; ++n) {
            auto* button = findChild<QToolButton*>(fieldName("folder", n));
            // A preset without a picture gets the style's standard folder icon, so its button is
            // never blank.
            const auto& picture = model_.folderPictures[n - 1];
            button->setIcon(picture ? QIcon(QPixmap::fromImage(FacePicture(*picture)))
                                    : style()->standardIcon(QStyle::SP_DirIcon));
            button->setToolTip(q(model_.userFolders[n - 1].folder));
            findChild<QLabel*>(fieldName("folderName", n))
                ->setText(q(model_.userFolders[n - 1].name));
        }
    }

    // Shows the details and picture the model holds now, without reading the file itself. Callers
    // bring the model up to date first.
    void showInfo()
    {
        const struct {
            const char* field;
            const std::u16string* text;
        } rows[] = {{"infoSize", &model_.info.size},
                    {"infoCreated", &model_.info.created},
                    {"infoModified", &model_.info.modified},
                    {"infoAccessed", &model_.info.accessed}};
        // The labels exist only in the plain panel. With the CAD or conversion options in their
        // place the lookup gives null and the row is skipped.
        for (const auto& r : rows)
            if (auto* label = findChild<QLabel*>(QString::fromLatin1(r.field)))
                label->setText(q(*r.text));
        // An empty preview sets a null pixmap, which clears the picture of the file before.
        picture_->setPixmap(
            model_.preview.Empty() ? QPixmap() : QPixmap::fromImage(FacePicture(model_.preview)));
    }

    // Gives the model a renderer only if it has none, so one set by the caller is kept.
    // UpdatePreview must come before showInfo, which only displays the model's result.
    void showPreview(const QString& path)
    {
        if (!model_.renderPreview)
            model_.renderPreview = RenderFilePreview;
        model_.UpdatePreview(path.toStdU16String());
        showInfo();
    }

    // The model decides whether the preset can be opened and sets its folder; if it refuses, the
    // dialog stays where it is. The typed name is saved before the move and put back after it, as
    // changing the directory can alter the box.
    void goToFolder(int32_t n)
    {
        if (!model_.GoToUserFolder(n))
            return;
        // The name typed stays in the box.
        const QString typed = nameEdit() ? nameEdit()->text() : QString();
        setDirectory(q(model_.folder.u16string()));
        if (QLineEdit* edit = nameEdit())
            edit->setText(typed);
    }

    // The model is first given the folder now on show, since the user may have browsed away from
    // where the dialog opened.
    void editFolders()
    {
        model_.folder = directory().absolutePath().toStdU16String();
        if (!model_.editFolderPresets)
            model_.editFolderPresets = [this](const std::filesystem::path& current) {
                // The sheet works on the model's option file and the current folder, and reports
                // true only when it was closed with OK.
                CDlgSetDir sheet(model_.optionIni, current);
                return dialogHost().Show(sheet) == kIdOk;
            };
        (void)model_.OnButton("folderSettings");
        // Runs whatever the button's result was; after a cancel it merely draws the same presets
        // again.
        showFolders();
    }

    CKFileDialogNew& model_;
    QStringList filters_;
    QLabel* picture_ = nullptr;
};

} // namespace

// True needs both an accepted dialog and a chosen file in the model, so a caller that gets true
// can rely on model.chosen not being empty.
bool RunFileDialogNewFace(QWidget* parent, CKFileDialogNew& model)
{
    FileDialogNewFace dialog(parent, model);
    // Comes after the constructor has added the side panel, so the size and the centre are worked
    // out for the full width.
    CentreFace(dialog, parent);
    return dialog.exec() == QDialog::Accepted && !model.chosen.empty();
}

// The result is written on both ways out. start is not read once result has been set, so both may
// be the same object.
bool BrowseForFolder(QWidget* owner, const std::filesystem::path& start,
                     std::filesystem::path& result)
{
    QFileDialog chooser(owner, QStringLiteral("フォルダ指定"), q(start.u16string()));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    FitDetailColumns(chooser);
    // The file mode makes the dialog return a folder; the option below also hides the files from
    // the list.
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
        result = start;
        return false;
    }
    result = chooser.selectedFiles().front().toStdU16String();
    return true;
}

// Builds one page for each preset with numbered field names, so that a single exchange covers all
// tabs, hidden ones included. Returns true only if the model accepted the values; the widgets
// belong to the local dialog and go with it.
bool RunSetDirFace(QWidget* parent, CDlgSetDir& model)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(q(kSetDirCaption));
    auto* column = new QVBoxLayout(&dialog);
    auto* tabs = new QTabWidget(&dialog);
    column->addWidget(tabs);
    static constexpr const char16_t* kTitles[kUserFolderCount] = {
        u"フォルダ１", u"フォルダ２", u"フォルダ３", u"フォルダ４", u"フォルダ５"};
    for (int32_t n = 1; n <= kUserFolderCount; ++n) {
        auto* page = new QWidget(tabs);
        auto* grid = new QGridLayout(page);
        auto* name = new QLineEdit(page);
        name->setObjectName(fieldName("name", n));
        auto* folder = new QLineEdit(page);
        folder->setObjectName(fieldName("folder", n));
        auto* picture = new QLineEdit(page);
        picture->setObjectName(fieldName("picture", n));
        auto* browseFolder = new QPushButton(QStringLiteral("..."), page);
        auto* browsePicture = new QPushButton(QStringLiteral("..."), page);
        auto* shown = new QLabel(page);
        shown->setFixedSize(kFolderPictureSize + 4, kFolderPictureSize + 4);
        shown->setFrameShape(QFrame::Panel);
        shown->setAlignment(Qt::AlignCenter);
        auto* current = new QPushButton(QStringLiteral("現在のフォルダをセット(&D)"), page);
        current->setObjectName(fieldName("current", n));
        // Keeps Enter in an edit box from pressing one of these buttons.
        for (QPushButton* b : {browseFolder, browsePicture, current})
            b->setAutoDefault(false);
        // The buddy makes the caption's mnemonic work: Alt+N moves to the name field of the page
        // on show.
        const auto caption = [page](const QString& text, QWidget* field) {
            auto* label = new QLabel(text, page);
            label->setBuddy(field);
            return label;
        };
        grid->addWidget(caption(QStringLiteral("名前(&N)："), name), 0, 0);
        grid->addWidget(name, 0, 1);
        grid->addWidget(shown, 0, 2, 2, 1);
        grid->addWidget(caption(QStringLiteral("フォルダ(&F)："), folder), 1, 0);
        grid->addWidget(folder, 1, 1);
        grid->addWidget(browseFolder, 1, 3);
        grid->addWidget(caption(QStringLiteral("イメージ(&I)："), picture), 2, 0);
        grid->addWidget(picture, 2, 1);
        grid->addWidget(browsePicture, 2, 3);
        grid->addWidget(current, 3, 1);
        tabs->addTab(page, QString::fromUtf16(kTitles[n - 1]));

        // The pointers are captured by value because the connections keep copies of this lambda
        // after the loop pass has ended. A path that gives no thumbnail, an empty or mistyped one
        // for instance, shows the folder icon.
        const auto showPicture = [shown, picture] {
            const auto thumb = LoadBmpThumbnail(picture->text().toStdU16String());
            if (thumb)
                shown->setPixmap(QPixmap::fromImage(FacePicture(*thumb)));
            else
                shown->setPixmap(shown->style()->standardIcon(QStyle::SP_DirIcon).pixmap(32));
        };
        // Sent on Enter or when the field loses the focus, so the file is not read again at every
        // key.
        QObject::connect(picture, &QLineEdit::editingFinished, shown, showPicture);
        QObject::connect(browseFolder, &QPushButton::clicked, &dialog, [&dialog, folder] {
            std::filesystem::path chosen;
            if (BrowseForFolder(&dialog, folder->text().toStdU16String(), chosen)) {
                QString text = q(chosen.u16string());
                // Keeps exactly one slash at the end: "C:/work" becomes "C:/work/", while the root
                // "C:/" stays as it is.
                if (!text.endsWith(u'/'))
                    text += u'/';
                folder->setText(text);
            }
        });
        QObject::connect(
            browsePicture, &QPushButton::clicked, &dialog, [&dialog, picture, showPicture] {
                // Starts in the folder of the present picture: for "C:/pics/a.bmp" that is
                // "C:/pics".
                QFileDialog chooser(&dialog, QStringLiteral("ビットマップの指定"),
                                    QFileInfo(picture->text()).absolutePath(),
                                    QStringLiteral("ビットマップ(*.bmp)"));
                chooser.setOption(QFileDialog::DontUseNativeDialog);
                FitDetailColumns(chooser);
                chooser.setFileMode(QFileDialog::ExistingFile);
                chooser.selectFile(picture->text());
                if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty()) {
                    // setText does not send editingFinished, so the picture is redrawn by hand.
                    picture->setText(chooser.selectedFiles().front());
                    showPicture();
                }
            });
        // The name passed to the model carries the page number, "current2" for the second tab, and
        // so tells it which preset to set.
        ConnectFaceButton(dialog, *current, model, "current" + std::to_string(n));
        // Connected once for each page, so a single tab change redraws the pictures of them all.
        QObject::connect(tabs, &QTabWidget::currentChanged, shown, showPicture);
    }
    auto* buttons = OkCancelButtons(dialog, QStringLiteral("OK"), QStringLiteral("キャンセル"));
    column->addWidget(buttons);
    // Loads every page from the model. Loading sends no editingFinished, so it is emitted here for
    // the picture fields, picked by their name prefix, to bring the thumbnails into line with the
    // paths.
    const auto showValues = [&dialog, &model] {
        QtFieldExchange load(ExchangeMode::Load, dialog);
        model.DoDataExchange(load);
        for (QLineEdit* picture : dialog.findChildren<QLineEdit*>())
            if (picture->objectName().startsWith(QStringLiteral("picture")))
                emit picture->editingFinished();
    };
    showValues();
    // A refused OK shows what the checks made of the values: the name cut,
    // the picture given back.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, &model, showValues] {
        // OnOK runs only if UpdateData took every field, because && stops at the first failure.
        // Either refusal leaves the sheet open.
        QtFieldExchange save(ExchangeMode::Save, dialog);
        if (model.UpdateData(save) && model.OnOK())
            dialog.accept();
        else
            showValues();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return dialog.exec() == QDialog::Accepted;
}
