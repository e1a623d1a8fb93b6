/*
 * Keeps one parsed DXF file for the whole process and answers plain function calls from it. A read
 * builds a fresh database and installs it only on success; the table, header and entity calls then
 * look it up through database() and copy what they find into the caller's record. Without a
 * database they answer 0 or an empty result, so a read has to succeed before they give data. The
 * error text and width flag sit beside the database and outlast a failed read.
 */
#include "exchange/dxfin/dxf_reader_library.h"

#include "platform/text.h"

#include <memory>

namespace {

struct Current {
    std::unique_ptr<DxfInputDatabase> database; // null until a read succeeds
    std::string error;
    uint8_t textWidthFlag = 0;
};

Current& current()
{
    // Built on the first call and shared by every later one; nothing here locks it.
    static Current state;
    return state;
}

const DxfInputDatabase* database()
{
    return current().database.get();
}

template <class Record>
int32_t ReadEntity(int32_t index, Record& record)
{
    // Reset here because Get is not reached without a database or for a negative index, and the
    // record must still come back cleared.
    record = Record{};
    const DxfInputDatabase* db = database();
    return db && index >= 0 && db->Get(size_t(index), record) ? 1 : 0;
}

template <class Record>
int32_t ReadTable(const Record* found, Record& record)
{
    // Copies the entry, so the caller's record stays valid after the next read destroys the
    // database.
    record = found ? *found : Record{};
    return found ? 1 : 0;
}

} // namespace

int32_t LoadDxfReader()
{
    return 1;
}

int32_t odReadDxfFileFast(const std::u16string& path, const std::u16string& /*supportFolder*/,
                          const std::u16string& /*temporaryFolder*/, uint8_t textWidthFlag,
                          int32_t /*zero*/, int32_t /*one*/, uint8_t /*byteOne*/,
                          const void* /*reserved*/)
{
    Current& c = current();
    // Dropped before the new file is parsed, so two files are not held in memory at once and a
    // failure leaves nothing current.
    c.database.reset();
    c.error.clear();
    c.textWidthFlag = textWidthFlag;
    auto db = std::make_unique<DxfInputDatabase>();
    if (!db->Read(std::filesystem::path(toUtf8(path)))) {
        // Copied out because db, which owns the message, is destroyed on return.
        c.error = db->error();
        return 0;
    }
    c.database = std::move(db);
    return 1;
}

const std::string& odReadDxfError()
{
    // The reference stays valid, but the next read changes the text behind it; copy it to keep it.
    return current().error;
}

uint8_t odReadDxfTextWidthFlag()
{
    return current().textWidthFlag;
}

int32_t odReadDxfHeaderData(tagDXFHEADER& record)
{
    const DxfInputDatabase* db = database();
    record = db ? db->header() : tagDXFHEADER{};
    return db ? 1 : 0;
}

void odClearSecHeader(tagDXFHEADER& record)
{
    record = {};
}

int32_t odReadDxfTableLayerCnt()
{
    const DxfInputDatabase* db = database();
    // Clamped before the cast, since a larger size would not fit the signed result.
    return db ? int32_t(std::min<size_t>(db->layers().size(), INT32_MAX)) : 0;
}

int32_t odReadDxfTableLayerName(int32_t count, std::vector<std::u16string>& names)
{
    names.clear();
    const DxfInputDatabase* db = database();
    // A negative count must stop here: cast to size_t, -1 would become huge and select the whole
    // table.
    if (!db || count < 0)
        return 0;
    const auto& layers = db->layers();
    // With 3 layers, a count of 10 gives 3 names and a count of 0 gives none, yet both answer 1.
    const size_t n = std::min(size_t(count), layers.size());
    names.reserve(n);
    for (size_t i = 0; i < n; ++i)
        names.push_back(layers[i].name);
    return 1;
}

void odClearNames(int32_t /*count*/, std::vector<std::u16string>& names)
{
    names.clear();
}

int32_t odReadDxfTableLayer(const std::u16string& name, tagDXFLAYER& record)
{
    const DxfInputDatabase* db = database();
    return ReadTable(db ? db->FindLayer(name) : nullptr, record);
}

void odClearTabLayer(tagDXFLAYER& record)
{
    record = {};
}

int32_t odReadDxfTableLtype(const std::u16string& name, tagDXFLTYPE& record)
{
    const DxfInputDatabase* db = database();
    return ReadTable(db ? db->FindLineType(name) : nullptr, record);
}

void odClearTabLtype(tagDXFLTYPE& record)
{
    record = {};
}

int32_t odReadDxfTableStyle(const std::u16string& name, tagDXFSTYLE& record)
{
    const DxfInputDatabase* db = database();
    return ReadTable(db ? db->FindStyle(name) : nullptr, record);
}

void odClearTabStyle(tagDXFSTYLE& record)
{
    record = {};
}

int32_t odReadDxfEntityCnt()
{
    const DxfInputDatabase* db = database();
    return db ? int32_t(std::min<size_t>(db->EntityCount(), INT32_MAX)) : 0;
}

int32_t odReadDxfEntityType(int32_t index)
{
    const DxfInputDatabase* db = database();
    return db && index >= 0 ? db->EntityKind(size_t(index)) : kDxfOther;
}

std::u16string odReadDxfEntityName(int32_t index)
{
    const DxfInputDatabase* db = database();
    if (!db || index < 0)
        return {};
    // The pass's own names are ASCII; a file's may be anything.
    return toUtf16(db->EntityName(size_t(index)));
}

// The record type alone picks the Get overload, so a new row in the header's list also needs a
// matching Get in DxfInputDatabase.
#define TM_DXF_DEFINE_ENTITY_CALLS(Read, Clear, Record)                                            \
    int32_t Read(int32_t index, Record& record)                                                    \
    {                                                                                              \
        return ReadEntity(index, record);                                                          \
    }                                                                                              \
    void Clear(Record& record)                                                                     \
    {                                                                                              \
        record = {};                                                                               \
    }
TM_DXF_ENTITY_CALLS(TM_DXF_DEFINE_ENTITY_CALLS)
#undef TM_DXF_DEFINE_ENTITY_CALLS
