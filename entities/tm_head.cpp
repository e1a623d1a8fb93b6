#include "entities/tm_head.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/bytestream.h"
#include "platform/text.h"

namespace {

// The fields common to the current form and the 20001020 layout, up to
// the layer count.
bool writeLeading(ByteStream& s, const CKTmHead& h, uint32_t version)
{
    return writeU16(s, h.byteOrder) && writeU16(s, h.magic) && writeU32(s, h.firstImageDirectory) &&
           writeU32(s, version) && writeU32(s, h.flags) && writeF64(s, h.dpiX) &&
           writeF64(s, h.dpiY) && writeF64(s, h.page[0]) && writeF64(s, h.page[1]) &&
           writeI32(s, h.scaleNumerator) && writeI32(s, h.scaleDenominator) &&
           writeI32(s, h.layerCount);
}

bool readLeading(ByteStream& s, CKTmHead& h)
{
    return readU16(s, h.byteOrder) && readU16(s, h.magic) && readU32(s, h.firstImageDirectory) &&
           readU32(s, h.version) && readU32(s, h.flags) && readF64(s, h.dpiX) &&
           readF64(s, h.dpiY) && readF64(s, h.page[0]) && readF64(s, h.page[1]) &&
           readI32(s, h.scaleNumerator) && readI32(s, h.scaleDenominator) &&
           readI32(s, h.layerCount);
}

bool writeSurvey(ByteStream& s, const CKTmHead& h)
{
    return writeI32(s, h.surveyOrigin[0]) && writeI32(s, h.surveyOrigin[1]) &&
           writeF64(s, h.surveyOffset[0]) && writeF64(s, h.surveyOffset[1]) &&
           writeF64(s, h.surveyRotation) && writeI32(s, h.surveyFlip) &&
           writeI32(s, h.surveyGrid[0]) && writeI32(s, h.surveyGrid[1]) &&
           writeI32(s, h.surveyGridShown);
}

bool readSurvey(ByteStream& s, CKTmHead& h)
{
    return readI32(s, h.surveyOrigin[0]) && readI32(s, h.surveyOrigin[1]) &&
           readF64(s, h.surveyOffset[0]) && readF64(s, h.surveyOffset[1]) &&
           readF64(s, h.surveyRotation) && readI32(s, h.surveyFlip) &&
           readI32(s, h.surveyGrid[0]) && readI32(s, h.surveyGrid[1]) &&
           readI32(s, h.surveyGridShown);
}

void resetColours(CKTmHead& h)
{
    for (auto& l : h.layers)
        l[0] = 0;
}

bool readCurrent(ByteStream& file, CKTmHead& h)
{
    std::vector<uint8_t> block(CKTmHead::kSize);
    if (!readBytes(file, block.data(), block.size()))
        return false;
    MemoryStream s(std::move(block));
    if (!readLeading(s, h))
        return false;
    for (auto& l : h.layers)
        if (!readI32(s, l[0]) || !readI32(s, l[1]) || !readI32(s, l[2]))
            return false;
    return readSurvey(s, h);
}

bool read20001020(ByteStream& file, CKTmHead& h)
{
    if (!readLeading(file, h))
        return false;
    int32_t colours[CKTmHead::kOldLayerEntries];
    for (int32_t& c : colours)
        if (!readI32(file, c))
            return false;
    if (h.version >= stamp::kSurvey) {
        if (!readSurvey(file, h))
            return false;
    } else {
        h.SetSurveyDefaults();
    }
    for (int32_t i = 0; i < CKTmHead::kLayerEntries; ++i)
        h.layers[i][0] = i < CKTmHead::kOldLayerEntries ? colours[i] : 0;
    return true;
}

bool readOldest(ByteStream& file, CKTmHead& h)
{
    int32_t version = 0;
    char name[CKTmHead::kNameField];
    if (!file.seek(0) || !readI32(file, version) || !readU32(file, h.flags) ||
        !readBytes(file, name, sizeof name) || !readF64(file, h.dpiX) || !readF64(file, h.dpiY) ||
        !readF64(file, h.page[0]) || !readF64(file, h.page[1]))
        return false;
    h.version = static_cast<uint32_t>(version);
    h.scaleNumerator = h.scaleDenominator = 1;
    if (h.version == stamp::kOldest &&
        (!readI32(file, h.scaleNumerator) || !readI32(file, h.scaleDenominator)))
        return false;
    const std::string_view stored(name, strnlen(name, sizeof name));
    h.text.clear();
    if (!stored.empty())
        (void)cp932ToUtf16(stored, h.text, Unconvertible::Replace); // a damaged name shows as such
    h.firstImageDirectory = 0;
    h.layerCount = 1;
    h.layers[0][0] = 0;
    h.SetSurveyDefaults();
    return true;
}

} // namespace

void CKTmHead::SetSurveyDefaults()
{
    surveyOrigin[0] = surveyOrigin[1] = 0;
    surveyOffset[0] = surveyOffset[1] = 0;
    surveyRotation = 0;
    surveyFlip = 0;
    surveyGrid[0] = surveyGrid[1] = 100;
    surveyGridShown = 0;
}

int CKTmHead::Read(ByteStream& file)
{
    CKTmHead h = *this;
    uint16_t order = 0, tiffMagic = 0;
    if (!file.seek(0) || !readU16(file, order) || !readU16(file, tiffMagic))
        return 0;
    if (order != 0x4949 || tiffMagic != 42) {
        if (!readOldest(file, h))
            return 0;
        *this = std::move(h);
        return 1;
    }
    uint32_t stored = 0;
    if (!file.seek(8) || !readU32(file, stored) || !file.seek(0))
        return 0;
    if (stored >= stamp::kFullLayers) {
        if (!readCurrent(file, h))
            return 0;
    } else if (stored >= stamp::kLayerAndPen) {
        if (!read20001020(file, h))
            return 0;
    } else {
        h.version = stored;
        resetColours(h);
    }
    *this = std::move(h);
    return 1;
}

int CKTmHead::Write(ByteStream& file) const
{
    if (version >= stamp::kFullLayers) {
        MemoryStream s;
        bool ok = writeLeading(s, *this, version);
        for (const auto& l : layers)
            ok = ok && writeI32(s, l[0]) && writeI32(s, l[1]) && writeI32(s, l[2]);
        ok = ok && writeSurvey(s, *this);
        return ok && writeBytes(file, s.data().data(), s.data().size()) ? 1 : 0;
    }
    if (version >= stamp::kLayerAndPen) {
        bool ok = writeLeading(file, *this, stamp::kLayout20001020);
        const int32_t n = std::clamp(layerCount, 0, kOldLayerEntries);
        for (int32_t i = 0; i < kOldLayerEntries; ++i)
            ok = ok && writeI32(file, i < n ? layers[i][0] : 0);
        if (version != stamp::kLayerAndPen)
            ok = ok && writeSurvey(file, *this);
        return ok ? 1 : 0;
    }
    if (version <= stamp::kOldest) {
        char name[kNameField] = {};
        std::string encoded;
        (void)utf16ToCp932(text, encoded, Unconvertible::Replace); // '?' for what 932 lacks
        std::memcpy(name, encoded.data(), std::min(encoded.size(), sizeof name - 1));
        // The form without the scale pair keeps its stamp: the reader takes
        // the pair only after the last stamp of the oldest form.
        const uint32_t written = version == stamp::kNoScale ? stamp::kNoScale : stamp::kOldest;
        bool ok = writeI32(file, static_cast<int32_t>(written)) && writeU32(file, flags) &&
                  writeBytes(file, name, sizeof name) && writeF64(file, dpiX) &&
                  writeF64(file, dpiY) && writeF64(file, page[0]) && writeF64(file, page[1]);
        if (version != stamp::kNoScale)
            ok = ok && writeI32(file, scaleNumerator) && writeI32(file, scaleDenominator);
        return ok ? 1 : 0;
    }
    return 1;
}
