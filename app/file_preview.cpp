#include "app/file_preview.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "dialogs/model/file_dialog_new.h"
#include "document/doc_frame.h"
#include "document/fs_doc.h"
#include "document/fs_view.h"
#include "environment/option_values.h"
#include "exchange/dxfin/dxf_reader_library.h"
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
        docApp().firstPageOnly = true; // a 60-page PDF would take seconds
    }
    ~PreviewOpenScope()
    {
        DocumentApp& app = docApp();
        app.silentOpen = saved_.silentOpen;
        app.backgroundOpen = saved_.backgroundOpen;
        app.firstPageOnly = saved_.firstPageOnly;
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

bool isDxf(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".dxf";
}

// The reader's thumbnail, drawn into a bitmap in a folder of our own in the
// temporary folder (only we can read it), read back and removed with its
// folder.
DialogPicture dxfPreview(const std::filesystem::path& path, int32_t width, int32_t height)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "TMPXXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {};
    const std::filesystem::path folder = pattern;
    const std::filesystem::path bitmap = folder / "preview.bmp";
    DialogPicture picture;
    if (MakeDxfThumbnail(path.u16string(), bitmap.u16string(), width, height)) {
        std::ifstream in(bitmap, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (std::optional<DialogPicture> read = ReadBmpPicture(bytes))
            picture = std::move(*read);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec); // our own folder: nothing else is in it
    return picture;
}

} // namespace

DialogPicture RenderFilePreview(const std::filesystem::path& path, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return {};
    if (isDxf(path))
        return dxfPreview(path, std::min(width, 4096), std::min(height, 4096));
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
