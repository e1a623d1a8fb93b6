#include "recognition/icr_classifier.h"

#include "recognition/icr_train_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <list>
#include <new>
#include <vector>

namespace {

struct IcrFile {
    IcrPatternList patterns; // newest first
    bool training = false;
    int32_t id = -1;
    bool patternsDeleted = false; // since it was read or last written
};

struct IcrState {
    std::list<IcrFile> files; // most recently opened first
    std::vector<IcrOrientation> orientations;
    int32_t largestId = 0;
    const IcrPattern* underReview = nullptr;
};

IcrState gIcr;

std::filesystem::path utf8Path(const char* name)
{
    return std::filesystem::path(reinterpret_cast<const char8_t*>(name));
}

IcrFile* findFile(int32_t id)
{
    for (IcrFile& f : gIcr.files)
        if (f.id == id)
            return &f;
    return nullptr;
}

// The smallest positive id no open file holds.
int32_t IcrNewFileId()
{
    for (int32_t id = 1; id <= gIcr.largestId; ++id)
        if (!findFile(id))
            return id;
    return ++gIcr.largestId;
}

int32_t modulo360(int32_t degrees)
{
    const int32_t r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

// Copies a label of at most 8 bytes, NUL-padded.
void copyLabel(char* to, const char* from)
{
    std::memset(to, 0, ICR_LABEL_BYTES);
    for (int i = 0; i < ICR_LABEL_BYTES && from[i]; ++i)
        to[i] = from[i];
}

bool offeredForReview(const IcrPattern& p, int32_t numOrients, const int16_t* orients,
                      int32_t numChars, const char* const* chars)
{
    if (numOrients > 0 && orients &&
        std::find(orients, orients + numOrients, p.orient) == orients + numOrients)
        return false;
    if (numChars > 0 && chars && chars[0] && chars[0][0]) {
        for (int32_t i = 0; i < numChars && chars[i] && chars[i][0]; ++i)
            if (std::strncmp(p.label, chars[i], ICR_LABEL_BYTES) == 0)
                return true;
        return false;
    }
    return true;
}

void drawNothing(int32_t, int32_t, IcrLineFunction) {}

// Offers every pattern of `file` that passes the filters; false when the
// user ended the review.
bool IcrReviewFile(IcrFile& file, int32_t numOrients, const int16_t* orients, int32_t numChars,
                   const char* const* chars, IcrVerifyFunction verify)
{
    for (auto it = file.patterns.begin(); it != file.patterns.end();) {
        IcrPattern& p = *it;
        if (!offeredForReview(p, numOrients, orients, numChars, chars)) {
            ++it;
            continue;
        }
        gIcr.underReview = &p;
        char label[ICR_LABEL_BYTES];
        std::memcpy(label, p.label, ICR_LABEL_BYTES);
        double size = p.size, orientation = p.orient;
        int32_t train = 0;
        const int32_t answer = verify(3, label, ICR_LABEL_BYTES, &size, &orientation, 100,
                                      drawNothing, TextDrawPattern, &train);
        gIcr.underReview = nullptr;
        if (answer == 0)
            return false;
        if (answer < 0) {
            it = file.patterns.erase(it);
            file.patternsDeleted = true;
            continue;
        }
        std::memcpy(p.label, label, ICR_LABEL_BYTES);
        p.size = static_cast<int16_t>(size);
        p.orient = static_cast<int16_t>(orientation);
        ++it;
    }
    return true;
}

} // namespace

int32_t TextICRInit(const int16_t* orientations, int32_t count)
{
    if (!IcrBuildTables())
        return 0;
    try {
        std::vector<IcrOrientation> tables(orientations ? std::max(count, 0) : 0);
        for (size_t i = 0; i < tables.size(); ++i)
            IcrMakeOrientation(orientations[i], tables[i]);
        gIcr.orientations = std::move(tables);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int32_t TextICROpen(int32_t loadAnyFile, const char* fileName, int32_t* fileID, int32_t* numOfChars,
                    int32_t* openError)
{
    *fileID = 0;
    *numOfChars = 0;
    *openError = 0;
    if (!fileName || !*fileName) {
        *openError = ICR_FILE_UNREADABLE;
        return ICR_OPEN_REFUSED;
    }
    try {
        IcrFile file;
        const int32_t status =
            IcrReadTrainFile(loadAnyFile != 0, utf8Path(fileName), file.patterns);
        if (status == ICR_FILE_NO_MEMORY)
            return ICR_OPEN_NO_MEMORY;
        if (status != ICR_FILE_OK) {
            *openError = status;
            return ICR_OPEN_REFUSED;
        }
        const auto count = static_cast<int32_t>(file.patterns.size());
        file.id = IcrNewFileId();
        gIcr.files.push_front(std::move(file));
        *fileID = gIcr.files.front().id;
        *numOfChars = count;
    } catch (const std::bad_alloc&) {
        return ICR_OPEN_NO_MEMORY;
    }
    return 0;
}

void TextICRTrain(int32_t fileID, int32_t trainOn)
{
    for (IcrFile& f : gIcr.files) {
        if (f.id == fileID)
            f.training = trainOn == 1;
        else if (trainOn == 1)
            f.training = false;
    }
}

int32_t TextICRSave(const char* fileName, int32_t fileID, int32_t* numOfChars)
{
    *numOfChars = 0;
    IcrFile* file = findFile(fileID);
    if (!file || (file->patterns.empty() && !file->patternsDeleted))
        return 0;
    int32_t status;
    try {
        const std::filesystem::path name = fileName ? utf8Path(fileName) : std::filesystem::path();
        status = IcrWriteTrainFile(name, file->patterns, numOfChars);
    } catch (const std::bad_alloc&) {
        *numOfChars = 0;
        return ICR_FILE_WRITE_FAILED; // the target is replaced only by a complete file
    }
    if (status == ICR_FILE_OK)
        file->patternsDeleted = false;
    return status;
}

int32_t TextICRClose(int32_t* fileID)
{
    for (auto it = gIcr.files.begin(); it != gIcr.files.end(); ++it) {
        if (it->id == *fileID) {
            gIcr.files.erase(it);
            *fileID = -1;
            return 1;
        }
    }
    return 0;
}

void TextTrain(int32_t numOrients, const int16_t* searchOrientations, int32_t numChars,
               const char* const* searchChars, IcrVerifyFunction verify)
{
    if (!verify)
        return;
    for (IcrFile& f : gIcr.files) {
        if (!f.training || f.patterns.empty())
            continue;
        if (!IcrReviewFile(f, numOrients, searchOrientations, numChars, searchChars, verify))
            return;
    }
}

void TextDrawPattern(int32_t width, int32_t height, IcrLineFunction line)
{
    const IcrPattern* p = gIcr.underReview;
    if (!p || !line)
        return;
    const int32_t cell = std::min(static_cast<int32_t>(std::min(width, height) / 20.5), 5);
    for (int32_t x = 0; x < ICR_CELLS; ++x) {
        for (int32_t y = 0; y < ICR_CELLS; ++y) {
            if (p->cells[x][y] != 255)
                continue;
            const int32_t x0 = width / 2 + cell * x - 10 * cell;
            for (int32_t k = 0; k < cell; ++k)
                line(x0, x0 + cell, height / 2 + cell * y - 10 * cell + k);
        }
    }
}

IcrMatch IcrMatchGlyph(const IcrPattern& glyph)
{
    IcrMatch m{};
    m.size = glyph.gsize;
    if (!IcrProductTable())
        return m;
    int32_t best = -32000;
    for (IcrFile& f : gIcr.files) {
        for (IcrPattern& p : f.patterns) {
            for (const IcrOrientation& o : gIcr.orientations) {
                if (p.orient != 0 && modulo360(p.orient) != modulo360(o.angle))
                    continue;
                const int32_t score = IcrScoreGlyph(glyph, p, p.orient != 0 ? nullptr : &o, best);
                if (score <= best)
                    continue;
                int32_t angle = o.angle;
                if (angle < 0)
                    angle += 360;
                else if (angle > 360)
                    angle -= 360;
                m.orientation = angle;
                if (p.gsize < 1 && p.size < 1)
                    continue;
                if (p.gsize < 1)
                    p.gsize = p.size;
                if (p.size < 1)
                    p.size = p.gsize;
                m.size = std::max<int32_t>(1, int32_t{glyph.gsize} * p.size / p.gsize);
                std::memcpy(m.label, p.label, ICR_LABEL_BYTES);
                best = score;
            }
        }
    }
    m.confidence = best < 0 ? 0 : best * 100 / 255;
    return m;
}

void IcrAddPattern(std::unique_ptr<IcrPattern> glyph, const char* label, int32_t size,
                   int32_t orientation)
{
    auto file = std::find_if(gIcr.files.begin(), gIcr.files.end(),
                             [](const IcrFile& f) { return f.training; });
    if (!glyph || file == gIcr.files.end())
        return;
    glyph->orient = static_cast<int16_t>(orientation);
    glyph->size = static_cast<int16_t>(size);
    copyLabel(glyph->label, label ? label : "");
    try {
        file->patterns.push_front(*glyph);
    } catch (const std::bad_alloc&) {
        // No room to keep it: the character is recognised, just not learned.
    }
}

bool IcrTrainingOn()
{
    return std::any_of(gIcr.files.begin(), gIcr.files.end(),
                       [](const IcrFile& f) { return f.training; });
}

int32_t IcrOrientationCount()
{
    return static_cast<int32_t>(gIcr.orientations.size());
}

int32_t IcrOrientationAngle(int32_t index)
{
    return gIcr.orientations.at(static_cast<size_t>(index)).angle;
}

void IcrReleaseAll()
{
    gIcr.files.clear();
    gIcr.orientations.clear();
    gIcr.orientations.shrink_to_fit();
    gIcr.largestId = 0;
    gIcr.underReview = nullptr;
    IcrReleaseTables();
}
