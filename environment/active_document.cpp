/*
 * Keeps one process-wide function pointer and asks it for the active document anew at each call,
 * so nothing here holds on to a document. The setters forward their values unchanged and return 1
 * once the document has been called, whatever it did with them.
 */
#include "environment/active_document.h"

namespace {

ActiveDocumentLookup g_lookup = nullptr;

} // namespace

void SetActiveDocumentLookup(ActiveDocumentLookup lookup)
{
    g_lookup = lookup;
}
ActiveDocumentLookup InstalledActiveDocumentLookup()
{
    return g_lookup;
}
DocumentServices* ActiveDocumentServices()
{
    return g_lookup ? g_lookup() : nullptr;
}

int SetDocMeasureScale(int32_t numerator, int32_t denominator)
{
    DocumentServices* doc = ActiveDocumentServices();
    if (!doc)
        return 0;
    doc->SetMeasureScale(numerator, denominator);
    return 1;
}

int SetDocMeasureParams(int32_t x, int32_t y)
{
    DocumentServices* doc = ActiveDocumentServices();
    if (!doc)
        return 0;
    doc->SetSurveyOffset(x, y);
    return 1;
}

int SetDocMeasureOrigin(double x, double y, double angle, int32_t flag)
{
    DocumentServices* doc = ActiveDocumentServices();
    if (!doc)
        return 0;
    doc->SetMeasureOrigin(x, y, angle, flag);
    return 1;
}
