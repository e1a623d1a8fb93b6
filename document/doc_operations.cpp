/*
 * Chooses which operations a new document gets and implements the recording default. `operation`
 * steers that default: StartOperation sets it, and while it is 0 most input is refused or dropped
 * unrecorded.
 */
#include "document/doc_operations.h"

#include <algorithm>

#include "document/fs_doc.h"
#include "entities/draw/draw_context.h"
#include "platform/dc.h"

namespace {

OperationFactory& installedFactory()
{
    // Built on first use, so installing a factory works even during static initialisation.
    static OperationFactory factory;
    return factory;
}

} // namespace

OperationFactory installOperationFactory(OperationFactory factory)
{
    return std::exchange(installedFactory(), std::move(factory));
}

std::unique_ptr<DocumentOperations> makeDocumentOperations(CFsDoc& doc)
{
    // An empty std::function tests false, which selects the headless default.
    if (const OperationFactory& factory = installedFactory())
        return factory(doc);
    return std::make_unique<HeadlessDocumentOperations>();
}

HeadlessDocumentOperations& HeadlessDocumentOperations::Of(CFsDoc& doc)
{
    // The reference cast throws std::bad_cast when the document has other operations.
    return dynamic_cast<HeadlessDocumentOperations&>(doc.Operations());
}

bool HeadlessDocumentOperations::RouteToOperations(uint32_t command)
{
    return std::find(operationCommands.begin(), operationCommands.end(), command) !=
           operationCommands.end();
}

void HeadlessDocumentOperations::StartOperation(uint32_t command)
{
    started.push_back(command);
    // Replaces the previous id; command 0 leaves no operation, so KeyToOperation then returns
    // false.
    operation = command;
}

bool HeadlessDocumentOperations::ToOperation(CFsView&, const OperationInput& input)
{
    // The right button's press goes to the manager even without an operation.
    if (operation == 0 && input.input != ViewInput::RightDown)
        return false;
    operationInputs.push_back(input);
    return true;
}

bool HeadlessDocumentOperations::KeyToOperation(CFsView&, uint32_t command)
{
    if (operation == 0)
        return false;
    operationKeys.push_back(command);
    return true;
}

void HeadlessDocumentOperations::OperationAltSpace(CFsView&, DeviceContext& dc)
{
    if (operation == 0)
        return;
    // Only the origin's coordinates are kept, so the record doesn't depend on the context's
    // lifetime.
    const DcPoint origin = dc.viewportOrg();
    altSpaces.emplace_back(origin.x, origin.y);
}

void HeadlessDocumentOperations::DrawOperationFeedback(CKDrawContext& ctx)
{
    // Recorded before painting, and also without a painter or a running operation.
    feedbackDraws.push_back({ctx.dc, ctx.drawPass});
    if (feedbackPainter)
        feedbackPainter(ctx);
}
