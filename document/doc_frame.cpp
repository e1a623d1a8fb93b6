#include "document/doc_frame.h"

#include <algorithm>

#include "document/fs_doc.h"
#include "entities/draw_context.h"
#include "geometry/pick_tolerance.h"
#include "platform/dc.h"

void HeadlessDocumentFrame::UpdateAllViews(const CFsDoc&, int hint, const DBox* box)
{
    viewUpdates.push_back({hint, box ? std::optional<DBox>(*box) : std::nullopt});
}

void HeadlessDocumentFrame::PlaceViews(const CFsDoc&, uint32_t command)
{
    placedViews.push_back(command);
}

bool HeadlessDocumentFrame::RouteToOperations(uint32_t command)
{
    return std::find(operationCommands.begin(), operationCommands.end(), command) !=
           operationCommands.end();
}

void HeadlessDocumentFrame::StartOperation(uint32_t command)
{
    started.push_back(command);
    operation = command;
}

bool HeadlessDocumentFrame::ToOperation(CFsView&, ViewInput input, uint32_t keys, int32_t x,
                                        int32_t y)
{
    // The right button's press goes to the manager even without an operation.
    if (operation == 0 && input != ViewInput::RightDown)
        return false;
    operationInputs.push_back({input, keys, x, y, PickTolerance});
    return true;
}

bool HeadlessDocumentFrame::KeyToOperation(CFsView&, uint32_t command)
{
    if (operation == 0)
        return false;
    operationKeys.push_back(command);
    return true;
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
    createdDocuments.push_back(std::move(doc));
    return documents.back();
}

void HeadlessDocumentFrame::DrawOperationFeedback(CKDrawContext& ctx)
{
    feedbackDraws.push_back({ctx.dc, ctx.drawPass});
    if (feedbackPainter)
        feedbackPainter(ctx);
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

void HeadlessDocumentFrame::OperationAltSpace(CFsView&, DeviceContext& dc)
{
    if (operation == 0)
        return;
    const DcPoint origin = dc.viewportOrg();
    altSpaces.emplace_back(origin.x, origin.y);
}
