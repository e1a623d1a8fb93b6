#include "app/file_preview.h"

#include <memory>

#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "environment/option_values.h"
#include "platform/qt_raster_dc.h"
#include "platform/ui.h"

namespace {

// Passes everything on but the messages, which a preview answers itself:
// a question is declined, a notice goes unseen.
class QuietUi : public UiServices {
public:
    QuietUi() : inner_(ui()), previous_(installUiServices(this)) {}
    ~QuietUi() override { (void)installUiServices(previous_); }
    QuietUi(const QuietUi&) = delete;
    QuietUi& operator=(const QuietUi&) = delete;

    MessageAnswer messageBox(std::u16string_view, std::u16string_view, MessageButtons buttons,
                             MessageIcon) override
    {
        return buttons == MessageButtons::Ok         ? MessageAnswer::Ok
               : buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel
                                                     : MessageAnswer::No;
    }
    void setStatusText(std::u16string_view text) override { inner_.setStatusText(text); }
    void beginWaitCursor() override { inner_.beginWaitCursor(); }
    void endWaitCursor() override { inner_.endWaitCursor(); }
    void setTimer(unsigned id, std::chrono::milliseconds period, TimerCallback callback) override
    {
        inner_.setTimer(id, period, std::move(callback));
    }
    void killTimer(unsigned id) override { inner_.killTimer(id); }
    [[nodiscard]] bool setClipboardText(std::u16string_view) override { return false; }
    [[nodiscard]] bool setClipboardImage(const ClipboardImage&) override { return false; }

private:
    UiServices& inner_;
    UiServices* previous_;
};

// The application's state the open reads, put back however it ends.
class PreviewOpenScope {
public:
    PreviewOpenScope() : saved_(docApp())
    {
        docApp().silentOpen = true;
        docApp().backgroundOpen = true;
    }
    ~PreviewOpenScope()
    {
        DocumentApp& app = docApp();
        app.silentOpen = saved_.silentOpen;
        app.backgroundOpen = saved_.backgroundOpen;
        SetActiveDocument(saved_.active);
        // The raster engine has one current layer for every document.
        if (saved_.active && saved_.active->HasLayerTable())
            saved_.active->MakeEngineLayerCurrent(saved_.active->activeLayer);
    }
    PreviewOpenScope(const PreviewOpenScope&) = delete;
    PreviewOpenScope& operator=(const PreviewOpenScope&) = delete;

private:
    DocumentApp saved_;
};

} // namespace

DialogPicture RenderFilePreview(const std::filesystem::path& path, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return {};
    const QuietUi quiet;
    const PreviewOpenScope scope;
    auto doc = std::make_unique<CFsDoc>();
    if (!doc->OnOpenDocument(path) || !doc->HasLayerTable())
        return {};
    doc->UnlockFiles(); // a preview holds nothing
    RecordingViewWindow window;
    window.client = {width, height};
    DialogPicture picture;
    {
        CFsView view(*doc, window);
        view.OnInitialUpdate();
        QtRasterDC dc(width, height, Options().PenColorTable[kEntryBackground]);
        doc->DrawPreview(dc, {0, 0, width, height});
        const QImage& image = dc.image(); // 0xAARRGGBB, as the picture's words
        picture = DialogPicture(width, height, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                picture.At(x, y) = image.pixel(x, y) & 0xFFFFFFu;
    }
    return picture;
}
