#include "document/doc_frame.h"

#include "document/fs_doc.h"

void HeadlessDocumentFrame::UpdateAllViews(const CFsDoc&, int hint, const DBox* box)
{
    viewUpdates.push_back({hint, box ? std::optional<DBox>(*box) : std::nullopt});
}

void HeadlessDocumentFrame::PlaceViews(const CFsDoc&, uint32_t command)
{
    placedViews.push_back(command);
}

bool HeadlessDocumentFrame::RunNewFileDialog(NewFileSettings& settings)
{
    ++newFileDialogs;
    if (!newFileAnswer)
        return false;
    settings = *newFileAnswer;
    return true;
}

bool HeadlessDocumentFrame::RunResizeDialog(ResizeSettings& settings)
{
    resizeShown = settings;
    if (!resizeAnswer)
        return false;
    settings.dpi = resizeAnswer->dpi;
    settings.widthMm = resizeAnswer->widthMm;
    settings.heightMm = resizeAnswer->heightMm;
    settings.paperIndex = resizeAnswer->paperIndex;
    settings.orientation = resizeAnswer->orientation;
    return true;
}

bool HeadlessDocumentFrame::RunLayerChoiceDialog(std::array<int32_t, 255>& choice)
{
    if (!layerChoiceAnswer)
        return false;
    choice = *layerChoiceAnswer;
    return true;
}

HeadlessDocumentFrame::HeadlessDocumentFrame() = default;
HeadlessDocumentFrame::~HeadlessDocumentFrame() = default;

bool HeadlessDocumentFrame::RunInputDpiDialog(double& dpi)
{
    ++dpiDialogs;
    if (!dpiAnswer)
        return false;
    dpi = *dpiAnswer;
    return true;
}

bool HeadlessDocumentFrame::RunSaveDialog(SaveDialogRequest& request)
{
    saveDialogs.push_back(request);
    if (!saveDialogAnswer)
        return false;
    request.chosen = saveDialogAnswer->first;
    request.filterIndex = saveDialogAnswer->second;
    return true;
}

CFsDoc* HeadlessDocumentFrame::CreateDocumentWindow()
{
    if (failDocumentWindows)
        return nullptr;
    auto doc = std::make_unique<CFsDoc>();
    if (!doc->OnNewDocument())
        return nullptr;
    documents.push_back(doc.get());
    createdDocuments.push_back(std::move(doc));
    return documents.back();
}

namespace {
HeadlessDocumentFrame headlessFrame;
DocumentFrame* installedFrame = nullptr;
} // namespace

DocumentFrame& documentFrame()
{
    return installedFrame ? *installedFrame : headlessFrame;
}

DocumentFrame* installDocumentFrame(DocumentFrame* frame)
{
    DocumentFrame* previous = installedFrame;
    installedFrame = frame;
    return previous;
}

DocumentApp& docApp()
{
    static DocumentApp app;
    return app;
}

void SetActiveDocument(CFsDoc* doc)
{
    docApp().active = doc;
    SetActiveDocumentLookup([]() -> DocumentServices* { return docApp().active; });
}

bool HeadlessDocumentFrame::RunTextDialog(TextDialogRequest& request)
{
    textDialogs.push_back(request);
    if (!textAnswer)
        return false;
    request = *textAnswer;
    return true;
}
