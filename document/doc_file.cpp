#include "document/doc_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "document/doc_frame.h"
#include "document/doc_pages.h"
#include "document/fs_doc.h"
#include "platform/bytestream.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "raster/io/app_writers/tiff_page_writer.h"
#include "raster/io/tiff_page_info.h"

DocumentFileWrapper documentFileWrapper = nullptr;
DocumentSaveCheckpoint documentSaveCheckpoint = nullptr;

namespace {

// The number of layers an older stamp keeps; the last takes the rest.
constexpr int32_t kOldLayerLimit = CKTmHead::kOldLayerEntries;

void showError(const char16_t* text)
{
    (void)ui().messageBox(text, u"", MessageButtons::Ok, MessageIcon::Error);
}

// A byte stream over a stdio file the caller owns.
class StdioStream : public ByteStream {
public:
    explicit StdioStream(FILE* file) : file_(file) {}
    [[nodiscard]] size_t read(void* buffer, size_t bytes) override
    {
        return std::fread(buffer, 1, bytes, file_);
    }
    [[nodiscard]] bool write(const void* buffer, size_t bytes) override
    {
        return bytes == 0 || std::fwrite(buffer, 1, bytes, file_) == bytes;
    }
    [[nodiscard]] bool seek(int64_t offset) override
    {
        return offset >= 0 && std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
    }
    int64_t tell() const override { return std::ftell(file_); }
    int64_t size() const override
    {
        const long at = std::ftell(file_);
        if (at < 0 || std::fseek(file_, 0, SEEK_END) != 0)
            return 0;
        const long end = std::ftell(file_);
        (void)std::fseek(file_, at,
                         SEEK_SET); // back where we were; a failure shows in the next read
        return end;
    }

private:
    FILE* file_;
};

// A writing stream over a stdio file the caller owns, collecting what is
// written in a buffer of its own lent to the field helpers: the vector
// section is written a field at a time (a million entities are some
// fifteen million fields), and each stdio call takes the file's lock.
// Writes reach the file as the buffer fills and at flush(); the first
// failure is kept and fails every later write and the flush, so a write
// the file refused never passes for done.
class WriteBuffer : public ByteStream {
public:
    explicit WriteBuffer(FILE* file) : file_(file) { lend(); }
    [[nodiscard]] size_t read(void*, size_t) override { return 0; }
    [[nodiscard]] bool write(const void* buffer, size_t bytes) override
    {
        if (!ok_)
            return false;
        if (bytes <= static_cast<size_t>(putEnd_ - putNext_)) {
            if (bytes != 0)
                std::memcpy(putNext_, buffer, bytes);
            putNext_ += bytes;
            return true;
        }
        if (!flush())
            return false;
        if (bytes >= data_.size()) {
            ok_ = std::fwrite(buffer, 1, bytes, file_) == bytes;
            if (!ok_)
                putNext_ = putEnd_ = data_.data(); // every later field comes here and fails
            return ok_;
        }
        std::memcpy(putNext_, buffer, bytes);
        putNext_ += bytes;
        return true;
    }
    [[nodiscard]] bool seek(int64_t offset) override
    {
        return flush() && offset >= 0 &&
               std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
    }
    int64_t tell() const override
    {
        const long at = std::ftell(file_);
        return at < 0 ? -1 : at + static_cast<int64_t>(used());
    }
    int64_t size() const override
    {
        const long at = std::ftell(file_);
        if (at < 0 || std::fseek(file_, 0, SEEK_END) != 0)
            return 0;
        const long end = std::ftell(file_);
        (void)std::fseek(file_, at, SEEK_SET); // a failure shows in the next write
        return std::max<int64_t>(end, at + static_cast<int64_t>(used()));
    }
    // Hands what the buffer holds to the file; false once any write failed.
    [[nodiscard]] bool flush()
    {
        if (ok_ && used() > 0)
            ok_ = std::fwrite(data_.data(), 1, used(), file_) == used();
        if (ok_)
            lend();
        else
            putNext_ = putEnd_ = data_.data(); // every later field comes here and fails
        return ok_;
    }

private:
    size_t used() const { return static_cast<size_t>(putNext_ - data_.data()); }
    void lend()
    {
        putNext_ = data_.data();
        putEnd_ = data_.data() + data_.size();
    }

    static constexpr size_t kBufferBytes = 1024 * 1024;
    FILE* file_;
    std::vector<uint8_t> data_ = std::vector<uint8_t>(kBufferBytes);
    bool ok_ = true;
};

// A reading stream over a stdio file the caller owns, buffered here and
// the buffer lent to the field helpers: the vector section is read a
// field at a time (a million lines are some twenty million reads), and a
// record's count check asks for the size, which on the file itself costs
// two seeks that drop stdio's buffer. The size is taken once; nothing
// writes the file while it is read.
class ReadBuffer : public ByteStream {
public:
    explicit ReadBuffer(FILE* file) : file_(file)
    {
        const long at = std::ftell(file_);
        start_ = at < 0 ? 0 : at;
        if (at >= 0 && std::fseek(file_, 0, SEEK_END) == 0) {
            const long end = std::ftell(file_);
            size_ = end < 0 ? 0 : end;
        }
        ok_ = at >= 0 && std::fseek(file_, at, SEEK_SET) == 0;
        getNext_ = getEnd_ = data_.data();
    }
    [[nodiscard]] size_t read(void* buffer, size_t bytes) override
    {
        auto* out = static_cast<uint8_t*>(buffer);
        size_t done = 0;
        while (done < bytes) {
            if (getNext_ == getEnd_ && !refill())
                break;
            const size_t n = std::min(bytes - done, static_cast<size_t>(getEnd_ - getNext_));
            std::memcpy(out + done, getNext_, n);
            getNext_ += n;
            done += n;
        }
        return done;
    }
    [[nodiscard]] bool write(const void*, size_t) override { return false; }
    [[nodiscard]] bool seek(int64_t offset) override
    {
        if (offset < 0 || !ok_)
            return false;
        if (offset >= start_ && offset <= start_ + filled()) {
            getNext_ = data_.data() + (offset - start_);
            return true;
        }
        start_ = offset;
        getNext_ = getEnd_ = data_.data();
        ok_ = std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0;
        return ok_;
    }
    int64_t tell() const override { return start_ + (getNext_ - data_.data()); }
    int64_t size() const override { return size_; }

private:
    int64_t filled() const { return getEnd_ - data_.data(); }
    bool refill()
    {
        if (!ok_)
            return false;
        start_ += filled();
        const size_t n = std::fread(data_.data(), 1, data_.size(), file_);
        getNext_ = data_.data();
        getEnd_ = data_.data() + n;
        return n > 0;
    }

    static constexpr size_t kBufferBytes = 256 * 1024;
    FILE* file_;
    std::vector<uint8_t> data_ = std::vector<uint8_t>(kBufferBytes);
    int64_t start_ = 0; // file offset of data_[0]
    int64_t size_ = 0;
    bool ok_ = false;
};

using File = FileHandle;

bool isTiffHeaded(uint32_t version)
{
    return version >= stamp::kLayerAndPen;
}

// A raster file name stored in a file names a file beside the document:
// nothing that could lead elsewhere.
bool isBareFileName(const std::u16string& name)
{
    return !name.empty() && name != u"." && name != u".." &&
           name.find_first_of(u"/\\:") == std::u16string::npos &&
           name.find(u"..") == std::u16string::npos;
}

void setLayerName(CKImgLayer& layer, const std::u16string& name)
{
    std::fill(std::begin(layer.name), std::end(layer.name), u'\0');
    std::copy_n(name.begin(), std::min(name.size(), size_t{IMG_LAYER_NAME_SIZE - 1}), layer.name);
}

bool plausibleHeader(const CKTmHead& h, int64_t fileSize)
{
    const auto finiteIn = [](double v, double lo, double hi) {
        return std::isfinite(v) && v >= lo && v <= hi;
    };
    if (!finiteIn(h.dpiX, 1, 100000) || !finiteIn(h.dpiY, 1, 100000) ||
        !finiteIn(h.page[0], 0, 1e7) || !finiteIn(h.page[1], 0, 1e7))
        return false;
    if (h.version >= stamp::kFullLayers)
        return h.layerCount >= 0 && h.layerCount <= CKTmHead::kLayerEntries &&
               (!(h.flags & 2) || (h.firstImageDirectory >= 8 && h.firstImageDirectory < fileSize));
    if (isTiffHeaded(h.version))
        return h.layerCount >= 0 && h.layerCount <= kOldLayerLimit &&
               (!(h.flags & 2) || (h.firstImageDirectory >= 8 && h.firstImageDirectory < fileSize));
    return true;
}

// Reads the layer names that follow the header.
bool readNames(ByteStream& s, const CKTmHead& h, std::vector<std::u16string>& names)
{
    const bool wide = h.version >= stamp::kFullLayers;
    for (int32_t i = 0; i < h.layerCount; ++i) {
        uint16_t length = 0;
        if (!readU16(s, length))
            return false;
        const size_t bytes = wide ? size_t{length} * 2 : length;
        if (length > (wide ? kMaxLayerNameUnits : 2 * kMaxLayerNameUnits) ||
            static_cast<int64_t>(bytes) > s.remaining())
            return false;
        std::u16string name;
        if (wide) {
            for (uint16_t k = 0; k < length; ++k) {
                uint16_t unit = 0;
                if (!readU16(s, unit))
                    return false;
                name.push_back(static_cast<char16_t>(unit));
            }
        } else {
            std::string raw(bytes, '\0');
            if (!readBytes(s, raw.data(), bytes))
                return false;
            (void)cp932ToUtf16(raw, name, Unconvertible::Replace); // a damaged name shows as such
            if (name.size() > kMaxLayerNameUnits)
                return false;
        }
        names.push_back(std::move(name));
    }
    return true;
}

bool writeNames(ByteStream& s, const CFsDoc& doc, uint32_t version, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const std::u16string name = doc.LayerName(i);
        if (version >= stamp::kFullLayers) {
            if (!writeU16(s, static_cast<uint16_t>(name.size())))
                return false;
            for (char16_t c : name)
                if (!writeU16(s, static_cast<uint16_t>(c)))
                    return false;
        } else {
            std::string encoded;
            (void)utf16ToCp932(name, encoded, Unconvertible::Replace); // '?' for what 932 lacks
            if (!writeU16(s, static_cast<uint16_t>(encoded.size())) ||
                !writeBytes(s, encoded.data(), encoded.size()))
                return false;
        }
    }
    return true;
}

// Everything of a document file but the root group, read into `doc`;
// where the group lies is left in `groupAt` (-1 none).
int readInto(CFsDoc& doc, const std::filesystem::path& path, int64_t& groupAt)
{
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        showError(kCannotReadDocument);
        return 0;
    }
    StdioStream s(file.get());
    CKTmHead h = doc.RootGroup()->header;
    if (!h.Read(s) || !plausibleHeader(h, s.size())) {
        showError(kCannotReadDocument);
        return 0;
    }
    std::vector<std::u16string> names;
    if (isTiffHeaded(h.version) && h.layerCount >= 1) {
        // The header leaves the stream where the names begin.
        if (!readNames(s, h, names)) {
            showError(kCannotReadDocument);
            return 0;
        }
    }
    doc.resolutionX = h.dpiX;
    doc.resolutionY = h.dpiY;
    doc.pixelsPerMmX = h.dpiX / 25.4;
    doc.pixelsPerMmY = h.dpiY / 25.4;
    doc.scaleNumerator = h.scaleNumerator;
    doc.scaleDenominator = h.scaleDenominator;
    doc.survey = SurveyFrame{h.surveyOrigin[0], h.surveyOrigin[1], h.surveyOffset[0],
                             h.surveyOffset[1], h.surveyRotation,  h.surveyFlip,
                             h.surveyGrid[0],   h.surveyGrid[1],   h.surveyGridShown};
    doc.RootGroup()->header = h;
    groupAt = -1;
    if (h.flags & 1)
        groupAt = s.tell(); // read last, straight into the document
    file.reset();

    if (!doc.AllocLayerTable())
        return 0;
    const bool oldest = !isTiffHeaded(h.version);
    if (h.flags & 2) {
        bool loaded;
        if (oldest) {
            std::u16string name = h.text;
            if (name.empty())
                name = path.stem().u16string() + u".rvr";
            loaded = isBareFileName(name) &&
                     doc.Layer(0).LoadImageFile((path.parent_path() / name).u16string(), -1) != 0;
            engineCurrentLayerNumber = INT32_MIN;
            doc.layerCount = 1;
        } else {
            const bool current = h.version >= stamp::kFullLayers;
            loaded = ReadMultiPageTiff(doc, path, current ? &h.layers : nullptr) != 0 &&
                     doc.HasLayerTable() && (current || doc.layerCount <= h.layerCount);
            if (loaded)
                doc.layerCount = h.layerCount;
        }
        if (!loaded) {
            showError(kCannotReadRaster);
            return 0;
        }
    } else {
        const int32_t count = oldest ? 1 : h.layerCount;
        for (int32_t i = 0; i < count; ++i) {
            CKImgLayer& layer = doc.Layer(i);
            layer.colorIndex = 0;
            layer.visible = 1;
            setLayerName(layer, u"");
            layer.guid = Guid{};
            if (!layer.CreateBlankImage(h.page[0], h.page[1], h.dpiY, h.dpiX))
                return 0;
            layer.colorIndex = h.layers[i][0];
        }
        doc.layerCount = count;
    }
    doc.activeLayer = 0;
    if (isTiffHeaded(h.version)) {
        for (int32_t i = 0; i < h.layerCount; ++i) {
            CKImgLayer& layer = doc.Layer(i);
            const std::u16string& name = names[static_cast<size_t>(i)];
            setLayerName(layer, name.empty() ? DefaultLayerName(i) : name);
            layer.colorIndex = h.layers[i][0];
            if (h.version >= stamp::kFullLayers)
                layer.visible = h.layers[i][1] & 1;
            if (name == kMainContourName)
                doc.mainContourLayer = i;
            if (name == kIndexContourName)
                doc.indexContourLayer = i;
        }
    }
    return 1;
}

// Writes the little-endian u32 at `offset` and returns to the end.
bool patchU32(FILE* f, int64_t offset, uint32_t value)
{
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                          uint8_t(value >> 24)};
    return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fwrite(b, 1, 4, f) == 4 && std::fseek(f, 0, SEEK_END) == 0;
}

// The end of the file, moved to a word boundary for the next directory.
bool alignedEnd(FILE* f, int64_t& end)
{
    if (std::fseek(f, 0, SEEK_END) != 0 || (end = std::ftell(f)) < 0)
        return false;
    if (end & 1) {
        if (std::fputc(0, f) == EOF)
            return false;
        ++end;
    }
    return end < 0x7fff0000;
}

// A temporary file beside the target, with the permissions the target
// keeps, held by this writer until it goes (see createSaveTemporary);
// removed unless kept. The name is held before anything that may fail, so
// the file never outlives a save.
struct TempFile {
    std::filesystem::path path;
    int fd = -1;
    bool kept = false;

    bool make(const std::filesystem::path& folder, const std::filesystem::path& target)
    {
        fd = createSaveTemporary(folder, &path);
        return fd >= 0 && takeModeOf(fd, target);
    }
    ~TempFile()
    {
        if (!path.empty() && !kept)
            ::unlink(path.c_str());
        if (fd >= 0)
            ::close(fd); // after the unlink or the rename: a cleaner never takes it
    }
};

void checkpoint(const char* step)
{
    if (documentSaveCheckpoint)
        documentSaveCheckpoint(step);
}

// Flushes `f` to the disk and closes it (and the wrapped file under it).
bool finish(FILE* f, int fd)
{
    const bool flushed = std::fflush(f) == 0 && !std::ferror(f) && syncFile(fd);
    const bool closed = std::fclose(f) == 0;
    return flushed && closed;
}

std::filesystem::path pendingOf(const std::filesystem::path& file)
{
    std::filesystem::path pending = file;
    pending += ".TSQ";
    return pending;
}

// The sibling raster file of an oldest-form document, through its link.
std::filesystem::path siblingRaster(const std::filesystem::path& document)
{
    std::filesystem::path raster = document;
    raster.replace_extension(".rvr");
    return saveTarget(raster);
}

// A pending name holds a plain file of this user when a save of ours made it.
bool isOwnFile(const std::filesystem::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

} // namespace

bool CompletePairSwitch(const std::filesystem::path& path)
{
    const std::filesystem::path document = saveTarget(path);
    if (document.empty())
        return true; // nothing a save of ours could have written to
    const std::filesystem::path raster = siblingRaster(document);
    const std::filesystem::path documentPending = pendingOf(document);
    const std::filesystem::path rasterPending = raster.empty() ? raster : pendingOf(raster);
    if (!isOwnFile(documentPending)) {
        // Not committed: the old pair stands, and the raster's pending file
        // belongs to no one, unless a live save still holds it.
        if (!rasterPending.empty())
            (void)removeUnheldFile(rasterPending);
        return true;
    }
    // Committed: the pending pair is the drawing saved last. A rename that
    // finds nothing was done by another reader meanwhile.
    if (!rasterPending.empty()) {
        if (::rename(rasterPending.c_str(), raster.c_str()) != 0 && errno != ENOENT)
            return false;
        syncFolder(raster.parent_path());
        checkpoint("raster in place");
    }
    if (::rename(documentPending.c_str(), document.c_str()) != 0 && errno != ENOENT)
        return false;
    syncFolder(document.parent_path());
    return true;
}

int CFsDoc::ReadDocumentFile(const std::filesystem::path& path)
{
    // A killed save of the two-file form may have left its new pair
    // pending, and the files in place may then not belong together.
    if (!CompletePairSwitch(path)) {
        showError(kCannotReadDocument);
        return 0;
    }
    auto fresh = std::make_unique<CFsDoc>();
    fresh->paperIndex = paperIndex;
    fresh->userWidth = userWidth;
    fresh->userHeight = userHeight;
    fresh->orientation = orientation;
    std::copy(std::begin(margins), std::end(margins), fresh->margins);
    fresh->sheetWidth = sheetWidth;
    fresh->sheetHeight = sheetHeight;
    int64_t groupAt = -1;
    int ok = readInto(*fresh, path, groupAt);
    if (ok) {
        // The group goes straight into ours: a failed read leaves it as it was.
        const CKTmHead before = root_.header;
        root_.header = fresh->root_.header;
        File file(std::fopen(path.c_str(), "rb"));
        if (groupAt >= 0) {
            ok = file != nullptr;
            if (ok) {
                ReadBuffer s(file.get());
                ok = s.seek(groupAt) && root_.ReadGroup(s);
            }
        } else if (ok) {
            root_.Clear();
            for (auto& list : root_.drawOrder)
                list.clear();
        }
        if (ok) {
            TakeOverDocument(*fresh);
        } else {
            root_.header = before;
            showError(kCannotReadVectors);
        }
    }
    // The fresh document's engine layers go with it; make ours current again.
    fresh.reset();
    engineCurrentLayerNumber = INT32_MIN;
    if (HasLayerTable())
        MakeEngineLayerCurrent(activeLayer);
    return ok;
}

void CFsDoc::TakeOverDocument(CFsDoc& fresh)
{
    std::swap(layers_, fresh.layers_);
    layerCount = fresh.layerCount;
    activeLayer = fresh.activeLayer;
    mainContourLayer = fresh.mainContourLayer;
    indexContourLayer = fresh.indexContourLayer;
    resolutionX = fresh.resolutionX;
    resolutionY = fresh.resolutionY;
    pixelsPerMmX = fresh.pixelsPerMmX;
    pixelsPerMmY = fresh.pixelsPerMmY;
    scaleNumerator = fresh.scaleNumerator;
    scaleDenominator = fresh.scaleDenominator;
    survey = fresh.survey;
    // Nothing opens selected: a file may carry selected bits (an entity
    // selected on a hidden layer keeps its bit through a save), and the
    // selection record starts empty.
    for (int32_t i = 0; i < root_.Count(); ++i)
        root_.At(i)->AndStatus(~kStatusSelected);
    selection.Empty();
    grips.clear();
}

// Out of memory anywhere in the writing fails the save like a failed
// write: the temporary files go with their owners and the target stays.
int CFsDoc::WriteDocumentFile(const std::filesystem::path& path)
try {
    if (!HasLayerTable())
        return 0;
    if (!selection.indices.empty()) {
        (void)root_.SelectAll(1, &selection); // deselecting cannot fail in a way that matters here
        documentFrame().UpdateAllViews(*this, 0, nullptr);
    }
    CKTmHead h = root_.header;
    const uint32_t v = h.version;
    const bool oldest = !isTiffHeaded(v);

    // Layers written: all on current stamps; up to the highest in use, at
    // most 64, on older ones, the last then standing for all above it.
    int32_t count = IMG_LAYER_COUNT;
    bool merged = false;
    if (v < stamp::kFullLayers) {
        int32_t highest = 0;
        for (int32_t i = 0; i < root_.Count(); ++i)
            highest = std::max(highest, std::clamp(root_.At(i)->layer, 0, IMG_LAYER_COUNT - 1));
        for (int32_t i = 0; i < layerCount; ++i)
            if (Layer(i).blank == 0)
                highest = std::max(highest, i);
        count = highest + 1;
        if (count > kOldLayerLimit) {
            count = kOldLayerLimit;
            merged = true;
        }
    }
    const auto pageOf = [&](int32_t layer) { return merged ? std::min(layer, count - 1) : layer; };

    // Pen sketches an older stamp cannot keep are drawn into the pages of
    // their layers; the drawing keeps them.
    std::vector<std::unique_ptr<CKRsVtGrp>> sketches(static_cast<size_t>(count));
    std::unique_ptr<CKRsVtGrp> reduced;
    if (v < stamp::kCurrent) {
        for (int32_t i = 0; i < root_.Count(); ++i) {
            const CKRsVt* e = root_.At(i);
            if (e->GetType() != kTypePenSketch)
                continue;
            const auto page = static_cast<size_t>(pageOf(std::clamp(e->layer, 0, count - 1)));
            if (!sketches[page])
                sketches[page] = std::make_unique<CKRsVtGrp>();
            std::unique_ptr<CKRsVt> copy = e->Clone();
            if (!copy)
                return 0;
            copy->layer = static_cast<int32_t>(page);
            if (!sketches[page]->AppendEntity(std::move(copy), 1))
                return 0;
        }
        if (std::any_of(sketches.begin(), sketches.end(),
                        [](const auto& g) { return g != nullptr; })) {
            reduced = root_.DeepCopy();
            if (!reduced)
                return 0;
            for (int32_t i = reduced->Count() - 1; i >= 0; --i)
                if (reduced->At(i)->GetType() == kTypePenSketch) {
                    std::unique_ptr<CKRsVt> e = reduced->RemoveAt(i);
                    reduced->RemoveFromDrawOrder(e.get());
                }
        }
    }
    CKRsVtGrp& written = reduced ? *reduced : root_;
    written.header.version = v;

    std::vector<bool> hasPage(static_cast<size_t>(count));
    bool anyPage = false;
    for (int32_t i = 0; i < count; ++i) {
        hasPage[static_cast<size_t>(i)] = Layer(i).blank == 0 || sketches[static_cast<size_t>(i)];
        if (merged && i == count - 1)
            for (int32_t k = i; k < layerCount; ++k)
                hasPage[static_cast<size_t>(i)] =
                    hasPage[static_cast<size_t>(i)] || Layer(k).blank == 0;
        anyPage = anyPage || hasPage[static_cast<size_t>(i)];
    }

    MakeEngineLayerCurrent(activeLayer);
    const reditLayerStatus status = CurrentLayerStatus();
    h.layerCount = count;
    h.flags = (written.Count() > 0 ? 1u : 0u) | (anyPage ? 2u : 0u) | (guideCount > 0 ? 4u : 0u);
    h.dpiX = resolutionX;
    h.dpiY = resolutionY;
    h.page[0] = status.imageWidth;
    h.page[1] = status.imageHeight;
    h.scaleNumerator = scaleNumerator;
    h.scaleDenominator = scaleDenominator;
    h.firstImageDirectory = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t colour = Layer(i).colorIndex;
        if (v < stamp::kAllPens && colour > 30)
            colour = 0;
        h.layers[i][0] = colour;
        h.layers[i][1] = Layer(i).visible & 1;
        h.layers[i][2] = hasPage[static_cast<size_t>(i)] ? 0 : 1;
    }
    h.surveyOrigin[0] = survey.originX;
    h.surveyOrigin[1] = survey.originY;
    h.surveyOffset[0] = survey.offsetX;
    h.surveyOffset[1] = survey.offsetY;
    h.surveyRotation = survey.rotation;
    h.surveyFlip = survey.flip;
    h.surveyGrid[0] = survey.gridX;
    h.surveyGrid[1] = survey.gridY;
    h.surveyGridShown = survey.gridShown;

    // A writer that failed has said so (the page writers do); the save's
    // own message would say it twice.
    MessageWatch told;
    const auto fail = [&told](const char16_t* text) {
        if (!told.shown())
            showError(text);
        return 0;
    };
    // Through a link the file it leads to is replaced, and the link stays.
    const std::filesystem::path target = saveTarget(path);
    if (target.empty())
        return fail(kCannotSave);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    (void)removeStaleTemporaries(folder); // what killed saves left here
    // A pair a killed save left pending is put in place first, so that this
    // save's pending files never meet an older save's.
    if (!CompletePairSwitch(target))
        return fail(kCannotSave);

    // The oldest form keeps its raster in a sibling file.
    TempFile raster;
    std::filesystem::path rasterPath;
    if (oldest && anyPage) {
        std::filesystem::path sibling = target;
        sibling.replace_extension(".rvr");
        h.text = sibling.filename().u16string();
        rasterPath = saveTarget(sibling);
        std::filesystem::path rasterFolder = rasterPath.parent_path();
        if (rasterFolder.empty())
            rasterFolder = ".";
        if (!rasterPath.empty() && rasterFolder != folder)
            (void)removeStaleTemporaries(rasterFolder);
        std::vector<int32_t> visibleLayers;
        for (int32_t i = 0; i < layerCount; ++i)
            if ((Layer(i).visible & 1) && Layer(i).blank == 0)
                visibleLayers.push_back(i);
        // The one layer this form reads back holds every sketch.
        CKRsVtGrp allSketches;
        bool ok = !rasterPath.empty() && raster.make(rasterFolder, rasterPath);
        for (const auto& group : sketches)
            for (int32_t i = 0; ok && group && i < group->Count(); ++i) {
                std::unique_ptr<CKRsVt> copy = group->At(i)->Clone();
                ok = copy != nullptr;
                if (ok) {
                    copy->layer = activeLayer;
                    ok = allSketches.AppendEntity(std::move(copy), 1) != 0;
                }
            }
        if (ok) {
            const std::optional<RenderedDib> dib =
                RenderLayers(visibleLayers, activeLayer, &allSketches);
            ok = dib && WriteTiffFile(raster.path, dib->Info(), dib->bits.data(), resolutionX,
                                      resolutionY, 0);
            for (int32_t i = 1; ok && i < count; ++i) {
                File f(std::fopen(raster.path.c_str(), "r+b"));
                const std::optional<RenderedDib> page =
                    RenderLayers({i}, i, sketches[static_cast<size_t>(i)].get());
                ok = f && page &&
                     AppendTiffPage(f.get(), page->Info(), page->bits.data(), resolutionX,
                                    resolutionY) &&
                     std::fclose(f.release()) == 0;
            }
            ok = ok && syncFile(raster.fd);
        }
        if (!ok) {
            const bool said = told.shown();
            showError(kCannotWriteRvr);
            if (!said)
                showError(kCannotSave);
            return 0;
        }
    }

    TempFile temp;
    if (!temp.make(folder, target))
        return fail(kCannotSave);
    FILE* plain = ::fdopen(::dup(temp.fd), "w+b");
    if (!plain)
        return fail(kCannotSave);
    FILE* f = documentFileWrapper ? documentFileWrapper(plain) : plain;
    if (!f) {
        std::fclose(plain);
        return fail(kCannotSave);
    }
    File closer(f);
    WriteBuffer s(f);
    bool ok = h.Write(s) != 0;
    if (ok && isTiffHeaded(v))
        ok = writeNames(s, *this, v, count);
    if (ok && (h.flags & 1))
        ok = written.WriteGroup(s) != 0;
    // The pages are written to the file itself, after what is buffered.
    ok = s.flush() && ok;

    if (ok && isTiffHeaded(v) && (h.flags & 2)) {
        std::vector<int32_t> pages;
        for (int32_t i = 0; i < count; ++i)
            if (v < stamp::kFullLayers || hasPage[static_cast<size_t>(i)])
                pages.push_back(i);
        int64_t end = 0;
        ok = alignedEnd(f, end) && patchU32(f, 4, static_cast<uint32_t>(end));
        h.firstImageDirectory = static_cast<uint32_t>(end);
        for (size_t k = 0; ok && k < pages.size(); ++k) {
            const int32_t i = pages[k];
            std::vector<int32_t> layers{i};
            if (merged && i == count - 1) {
                layers.clear();
                for (int32_t m = i; m < layerCount; ++m)
                    if ((Layer(m).visible & 1) && Layer(m).blank == 0)
                        layers.push_back(m);
            }
            const std::optional<RenderedDib> dib =
                RenderLayers(layers, i, sketches[static_cast<size_t>(i)].get());
            auto position = static_cast<int32_t>(end);
            ok = dib && WriteTiffPage(f, &position, dib->Info(), dib->bits.data(), resolutionX,
                                      resolutionY);
            if (ok && k + 1 < pages.size())
                ok = alignedEnd(f, end) && patchU32(f, position, static_cast<uint32_t>(end));
        }
    }
    MakeEngineLayerCurrent(activeLayer);
    ok = finish(closer.release(), temp.fd) && ok;
    if (!ok)
        return fail(kCannotSave);

    checkpoint("written");

    if (!rasterPath.empty()) {
        // The pair goes through its pending names (see CompletePairSwitch).
        const std::filesystem::path rasterPending = pendingOf(rasterPath);
        if (::rename(raster.path.c_str(), rasterPending.c_str()) != 0)
            return fail(kCannotSave);
        raster.path = rasterPending; // removed on failure until committed
        syncFolder(rasterPath.parent_path());
        checkpoint("raster pending");
        const std::filesystem::path pending = pendingOf(target);
        if (::rename(temp.path.c_str(), pending.c_str()) != 0)
            return fail(kCannotSave);
        raster.kept = true;
        temp.kept = true;
        syncFolder(folder);
        checkpoint("committed");
        if (!CompletePairSwitch(target))
            return fail(kCannotSave); // the next reading puts the pair in place
    } else {
        if (::rename(temp.path.c_str(), target.c_str()) != 0)
            return fail(kCannotSave);
        temp.kept = true;
        syncFolder(folder);
    }
    checkpoint("in place");
    root_.header = std::move(h); // moved: nothing may fail once the file is in place
    return 1;
} catch (const std::bad_alloc&) {
    if (HasLayerTable())
        MakeEngineLayerCurrent(activeLayer);
    showError(kCannotSave);
    return 0;
}
