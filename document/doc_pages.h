// Multi-page TIFF files and the document's layers: the reader fills the
// layers from the pages of a file (a multi-page TIFF opened as a drawing,
// and the raster pages of a document file); the writers append layers as
// further pages to a TIFF file whose first page is already written.
//
// Pages travel through our own raster file library: the reader extracts
// each page to a one-page TIFF in a private temporary folder and loads
// that into its layer; the writers render each layer and append it to the
// target as a page.
//
// Each reader failure shows its message and returns 0; the writers return
// 0 when a page could not be appended. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "raster/edit/img_layer.h"

class CFsDoc;

// A document file's layer entries: colour code, visible, blank.
using LayerEntries = int32_t[IMG_LAYER_COUNT][3];

// Fills the document's layers from the pages of `path`. With `table`
// (a document file of the current stamps) page k belongs to the k-th
// entry with blank 0, and colour codes come from the table; without it
// page k is layer k with the default colour of its index. A table with
// fewer such entries than pages is refused. Layers are scaled to the
// largest page and to square pixels only within the largest sheet at the
// highest resolution (doc_open.h) and within sides the file's bytes could
// hold (8 rows to a byte); a page that would go beyond is refused.
[[nodiscard]] int ReadMultiPageTiff(CFsDoc& doc, const std::filesystem::path& path,
                                    const LayerEntries* table);

// The colour code of layer `index` filled without a layer table.
int32_t DefaultPageColour(int32_t index);

// Appends layers 1 up to the layer count - 1 as pages.
[[nodiscard]] int AppendLayerPages(CFsDoc& doc, const std::filesystem::path& target);

// What the raster save tells the page writer with entities: the layer it
// wrote as the first page and which layers are in use.
struct RasterSaveLayers {
    int32_t firstPageLayer = 0;
    std::array<int32_t, IMG_LAYER_COUNT> inUse{};
};
RasterSaveLayers& rasterSaveLayers();

// Appends, after the first page's layer, every further layer in use with
// its entities drawn into its page. The drawing itself is left as it was.
[[nodiscard]] int AppendLayerPagesWithEntities(CFsDoc& doc, const std::filesystem::path& target);

// A private folder of the system temporary folder, removed with what it
// holds when the object goes.
class PrivateTempFolder {
public:
    PrivateTempFolder();
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    // A new empty file of an unpredictable name with the prefix and suffix;
    // empty on failure.
    std::filesystem::path MakeFile(const char* prefix, const char* suffix);

private:
    std::filesystem::path path_;
};
