// Continuous output (command 33307): the per-file worker and the run over
// the list.
//
// Method. Each input is opened into a document of the worker's own, never
// shown, with the program-wide conversion flag so that the open asks
// nothing (a multi-page TIFF becomes one layer a page). Every layer's
// raster is vectorized into the document's root group with the mode,
// accuracy and width table of the conversion settings, the colour and
// polyline rules are applied and the document is exported. The messages
// the open and the export show are taken from them while a file is
// worked on and kept with its entry: a list of a hundred scans is not
// stopped by a box for each bad one, and the caller shows the failures
// together at the end.
#include "exchange/continuous_output.h"

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/file_dialog_new.h"
#include "document/doc_frame.h"
#include "document/doc_open.h"
#include "document/fs_doc.h"
#include "entities/group/group.h"
#include "environment/option_values.h"
#include "environment/startup_settings.h"
#include "exchange/single_output.h"
#include "platform/file.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "raster/edit/img_vectorize.h"

#include <algorithm>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

namespace {

char16_t upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

std::u16string upperExtension(const std::filesystem::path& path)
{
    const std::u16string name = path.filename().u16string();
    const size_t dot = name.rfind(u'.');
    std::u16string extension = dot == std::u16string::npos ? std::u16string() : name.substr(dot);
    for (char16_t& c : extension)
        c = upper(c);
    return extension;
}

// Takes the message boxes shown during one input: answers them as the
// conversion flag would (the first button) and keeps the warnings and
// errors, passing everything else on.
class MessageKeeper : public UiServices {
public:
    MessageKeeper() : inner_(ui()), previous_(installUiServices(this)) {}
    ~MessageKeeper() override { (void)installUiServices(previous_); }
    MessageKeeper(const MessageKeeper&) = delete;
    MessageKeeper& operator=(const MessageKeeper&) = delete;

    std::u16string kept;

    MessageAnswer messageBox(std::u16string_view text, std::u16string_view /*caption*/,
                             MessageButtons buttons, MessageIcon icon) override
    {
        if (icon == MessageIcon::Warning || icon == MessageIcon::Error) {
            if (!kept.empty())
                kept += u"\n";
            kept += text;
        }
        return buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel
                   ? MessageAnswer::Yes
                   : MessageAnswer::Ok;
    }
    void setStatusText(std::u16string_view text) override { inner_.setStatusText(text); }
    void beginWaitCursor() override { inner_.beginWaitCursor(); }
    void endWaitCursor() override { inner_.endWaitCursor(); }
    void setTimer(unsigned id, std::chrono::milliseconds period, TimerCallback callback) override
    {
        inner_.setTimer(id, period, std::move(callback));
    }
    void killTimer(unsigned id) override { inner_.killTimer(id); }
    [[nodiscard]] bool setClipboardText(std::u16string_view text) override
    {
        return inner_.setClipboardText(text);
    }
    [[nodiscard]] bool setClipboardImage(const ClipboardImage& image) override
    {
        return inner_.setClipboardImage(image);
    }
    std::chrono::milliseconds doubleClickTime() const override { return inner_.doubleClickTime(); }

private:
    UiServices& inner_;
    UiServices* previous_;
};

// The conversion flag and the hidden window for the life of a scope.
class QuietOpenScope {
public:
    QuietOpenScope()
        : silent_(docApp().silentOpen), background_(docApp().backgroundOpen),
          active_(docApp().active)
    {
        docApp().silentOpen = true;
        docApp().backgroundOpen = true;
    }
    ~QuietOpenScope()
    {
        docApp().silentOpen = silent_;
        docApp().backgroundOpen = background_;
        SetActiveDocument(active_);
    }
    QuietOpenScope(const QuietOpenScope&) = delete;
    QuietOpenScope& operator=(const QuietOpenScope&) = delete;

private:
    bool silent_;
    bool background_;
    CFsDoc* active_;
};

VectorizeFileSettings vectorizeSettings(const CnvSettings& s)
{
    VectorizeFileSettings v;
    v.mode = s.CNVMODE;
    v.smooth = s.CNVSMOOTH;
    v.maxLineWidth = s.MAXLINEWIDTH;
    v.type = s.CNVTYPE;
    for (size_t n = 0; n < s.LAYERWIDTH.size(); ++n)
        v.layerWidths[n] = s.LAYERWIDTH[n];
    v.resolution = s.dpi;
    return v;
}

// Speckles no larger than the filter's box are erased before the layer
// is converted (the engine's speckle selection over the whole image).
void removeSpeckles(CKImgLayer& layer, const CnvSettings& s)
{
    (void)layer.SelectSpeckles(0, 0, 0);
    if (layer.SelectSpeckles(1, s.FILLTERWIDTH, s.FILLTERHEIGHT) && layer.SelectWholeImage(0, 0))
        (void)layer.EraseSelection(); // nothing selected is nothing erased
    (void)layer.SelectSpeckles(0, 0, 0);
    (void)layer.SelectWholeImage(1, 0);
}

// Every layer's raster into vectors; false when a conversion failed.
bool vectorizeLayers(CFsDoc& doc, const CnvSettings& s)
{
    const VectorizeFileSettings v = vectorizeSettings(s);
    const int32_t active = doc.activeLayer;
    bool converted = true;
    for (int32_t l = 0; l < std::min(doc.layerCount, IMG_LAYER_COUNT); ++l) {
        CKImgLayer& layer = doc.Layer(l);
        if (layer.blank || layer.engineLayer < 0)
            continue;
        doc.activeLayer = l;
        doc.MakeEngineLayerCurrent(l);
        if (s.USEFILLTER)
            removeSpeckles(layer, s);
        // A layer with nothing to convert (specks only) is no failure.
        if (!layer.VectorizeLayer(&doc.Root(), doc.rasterRemoveMode, &v) && ConversionFailed()) {
            converted = false;
            break;
        }
    }
    doc.activeLayer = active;
    doc.MakeEngineLayerCurrent(active);
    return converted;
}

} // namespace

std::filesystem::path ContinuousOutputPath(const std::filesystem::path& folder,
                                           const std::filesystem::path& input, int32_t outType)
{
    std::u16string name = input.filename().u16string();
    if (const size_t dot = name.rfind(u'.'); dot != std::u16string::npos)
        name.resize(dot);
    const int32_t type = outType >= 0 && outType < kCnvOutputTypes ? outType : 0;
    return folder / std::filesystem::path(name + kCnvOutputExtensions[type]);
}

std::vector<std::pair<size_t, size_t>>
SharedOutputs(const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& folder,
              int32_t outType)
{
    std::map<std::filesystem::path, size_t> first;
    std::vector<std::pair<size_t, size_t>> shared;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const auto [at, added] =
            first.emplace(ContinuousOutputPath(folder, inputs[i], outType).lexically_normal(), i);
        if (!added)
            shared.emplace_back(i, at->second);
    }
    return shared;
}

std::u16string SharedOutputsWarning(const std::vector<std::filesystem::path>& inputs,
                                    const std::filesystem::path& folder, int32_t outType)
{
    const auto shared = SharedOutputs(inputs, folder, outType);
    if (shared.empty())
        return {};
    std::u16string text = kSharedOutputs;
    for (const auto& [later, earlier] : shared)
        text += u"\n" + inputs[earlier].u16string() + u" / " + inputs[later].u16string() + u" → " +
                ContinuousOutputPath(folder, inputs[later], outType).u16string();
    return text;
}

bool OutputFolderUsable(const std::filesystem::path& folder)
{
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        return false;
    std::filesystem::path probe;
    FileHandle file = createUniqueFile(folder, "CHK", &probe);
    if (!file)
        return false;
    (void)closeFile(std::move(file));
    std::filesystem::remove(probe, ec);
    return true;
}

bool WritableOutputType(int32_t outType)
{
    return outType == 0 || outType == 2;
}

ContinuousOutputEntry ConvertFileToVector(const std::filesystem::path& input,
                                          const std::filesystem::path& output,
                                          const CnvSettings& settings)
{
    ContinuousOutputEntry entry{input, output, false, {}};
    MessageKeeper messages;
    {
        // The active drawing is back before the input's document goes: a
        // document that goes while active leaves the frame without one.
        auto doc = std::make_unique<CFsDoc>();
        const QuietOpenScope quiet;
        if (doc->OnOpenDocument(input) != 1 || !doc->HasLayerTable()) {
            entry.message = messages.kept.empty() ? std::u16string(kOpenFailed) : messages.kept;
            return entry;
        }
        SetActiveDocument(doc.get());
        const WaitCursor wait;
        const std::u16string extension = upperExtension(input);
        if (extension == u".RVX" || extension == u".RVD" || extension == u".RVZ")
            doc->oldFile = 1;
        if (vectorizeLayers(*doc, settings)) {
            ApplyCnvOutputRules(*doc, *doc, settings);
            doc->vectorOutputMode = 2;
            entry.written = ExportVectorFile(*doc, output, settings) == 1;
        } else {
            entry.message = kCannotConvert;
        }
        doc->OnCloseDocument();
    }
    if (!messages.kept.empty())
        entry.message =
            entry.message.empty() ? messages.kept : entry.message + u"\n" + messages.kept;
    else if (!entry.written && entry.message.empty())
        entry.message = kCannotSaveFile;
    return entry;
}

std::vector<ContinuousOutputEntry>
RunContinuousOutput(const std::vector<std::filesystem::path>& inputs,
                    const std::filesystem::path& folder, const CnvSettings& settings,
                    const ContinuousProgress& progress)
{
    std::vector<ContinuousOutputEntry> entries;
    if (!WritableOutputType(settings.OUTTYPE) || !OutputFolderUsable(folder))
        return entries;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (progress && !progress(i, inputs.size(), inputs[i]))
            return entries;
        entries.push_back(ConvertFileToVector(
            inputs[i], ContinuousOutputPath(folder, inputs[i], settings.OUTTYPE), settings));
    }
    if (progress)
        (void)progress(inputs.size(), inputs.size(), {});
    documentFrame().SetLastCommand(ID_CONVERT_MULTI);
    return entries;
}

std::vector<std::u16string> ConvertContinuousList(const std::vector<std::u16string>& inputs,
                                                  const std::u16string& folder,
                                                  const CnvSettings& settings,
                                                  const ContinuousProgress& progress)
{
    const std::filesystem::path target(folder);
    if (!OutputFolderUsable(target)) {
        (void)ui().messageBox(kBadOutputFolder, u"", MessageButtons::Ok, MessageIcon::Warning);
        return {};
    }
    if (!WritableOutputType(settings.OUTTYPE)) {
        (void)ui().messageBox(kCannotSaveFile, u"", MessageButtons::Ok, MessageIcon::Error);
        return {};
    }
    const std::vector<std::filesystem::path> paths(inputs.begin(), inputs.end());
    if (const std::u16string shared = SharedOutputsWarning(paths, target, settings.OUTTYPE);
        !shared.empty() && ui().messageBox(shared, u"", MessageButtons::OkCancel,
                                           MessageIcon::Warning) != MessageAnswer::Ok)
        return {};

    const std::vector<ContinuousOutputEntry> entries =
        RunContinuousOutput(paths, target, settings, progress);
    std::vector<std::u16string> written;
    std::u16string failures;
    for (const ContinuousOutputEntry& e : entries) {
        if (e.written)
            written.push_back(e.output.u16string());
        else
            failures += u"\n" + e.input.u16string() + u"\n    " + e.message;
    }
    if (entries.size() < inputs.size())
        failures += std::u16string(u"\n") + kOutputCancelled;
    if (!failures.empty())
        (void)ui().messageBox(kFailedInputs + failures, u"", MessageButtons::Ok,
                              MessageIcon::Error);
    return written;
}

CnvSettings& CurrentCnvSettings()
{
    CnvSettings& settings = ConversionSettings();
    static bool read = false;
    if (!read) {
        read = true;
        const std::u16string& chosen = Options().ParamFileName;
        settings.paramFile =
            chosen.empty() ? settingsFolder() / "default.cnv" : std::filesystem::path(chosen);
        (void)ReadCnvParamFile(settings.paramFile, settings); // missing: the defaults
    }
    return settings;
}

std::vector<std::u16string> ChooseContinuousInputs()
{
    const std::filesystem::path start =
        std::filesystem::path(Options().General.workDirectory) / "*.tif";
    std::vector<std::u16string> chosen;
    for (const std::filesystem::path& file :
         RunOpenFilesDialog(start, kContinuousInputFilters, settingsFolder() / kOptionIniName))
        chosen.push_back(file.u16string());
    return chosen;
}

void OnConvertMulti(const ContinuousOutputHooks& hooks)
{
    DocumentFrame& frame = documentFrame();
    frame.SetLastCommand(ID_CONVERT_MULTI);
    const double defaultDpi = Options().DefaultDpi > 0 ? Options().DefaultDpi : 200.0;
    const CFsDoc* active = docApp().active;
    const double documentDpi = active && active->resolutionX > 0 ? active->resolutionX : defaultDpi;
    CDlgCnvMultiNew dialog(CurrentCnvSettings(), defaultDpi, documentDpi);
    dialog.chooseInputs = hooks.chooseInputs ? hooks.chooseInputs : ChooseContinuousInputs;
    dialog.chooseFolder = hooks.chooseFolder;
    dialog.chooseParamFile = hooks.chooseParamFile;
    dialog.convert = [&hooks](const std::vector<std::u16string>& inputs,
                              const std::u16string& folder, const CnvSettings& settings) {
        return ConvertContinuousList(inputs, folder, settings,
                                     hooks.progress ? hooks.progress() : ContinuousProgress());
    };
    (void)dialogHost().Show(dialog);
    frame.SetLastCommand(ID_CONVERT_MULTI);
}

bool OnUpdateConvertMulti(bool frameStarted)
{
    return frameStarted && documentFrame().WaitCursorCount() == 0;
}
