/*
 * Implements the display-free default frame and holds two process-wide settings: the installed
 * frame and the active document. Callers reach the frame through documentFrame(), which picks it
 * anew on each call.
 */
#include "document/doc_frame.h"

#include "document/fs_doc.h"

void HeadlessDocumentFrame::UpdateAllViews(const CFsDoc&, int hint, const DBox* box)
{
    // The box is copied because the record outlives the call, while the caller's pointer may not.
    viewUpdates.push_back({hint, box ? std::optional<DBox>(*box) : std::nullopt});
}

void HeadlessDocumentFrame::PlaceViews(const CFsDoc&, uint32_t command)
{
    placedViews.push_back(command);
}

HeadlessDocumentFrame::HeadlessDocumentFrame() = default;
HeadlessDocumentFrame::~HeadlessDocumentFrame() = default;

CFsDoc* HeadlessDocumentFrame::CreateDocumentWindow()
{
    if (failDocumentWindows)
        return nullptr;
    auto doc = std::make_unique<CFsDoc>();
    if (!doc->OnNewDocument())
        return nullptr;
    documents.push_back(doc.get());
    // Listed before the move, which empties `doc`; this vector owns the document, `documents` only
    // points to it.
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
    // The lookup reads `active` whenever it is called, so it captures no document.
    SetActiveDocumentLookup([]() -> DocumentServices* { return docApp().active; });
}
