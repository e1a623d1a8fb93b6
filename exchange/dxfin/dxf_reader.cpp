#include "exchange/dxfin/dxf_reader.h"

#include "exchange/dxfin/dxf_reader_pairs.h"
#include "platform/file.h"
#include "platform/math_constants.h"
#include "platform/regular_file.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace {

std::u16string UpperName(std::u16string_view name)
{
    std::u16string upper(name);
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
    return upper;
}

// Each upper-cased name to the first record that bears it.
template <class Record>
void IndexNames(const std::vector<Record>& records,
                std::unordered_map<std::u16string, size_t>& index)
{
    index.clear();
    index.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        index.emplace(UpperName(records[i].name), i);
}

template <class Record>
const Record* FindNamed(const std::vector<Record>& records,
                        const std::unordered_map<std::u16string, size_t>& index,
                        std::u16string_view name)
{
    const auto at = index.find(UpperName(name));
    return at == index.end() ? nullptr : &records[at->second];
}

// Windows-1252's characters 0x80 to 0x9F; the rest of the page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u16string FromCp1252(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes)
        out.push_back(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : char16_t(c));
    return out;
}

// "^J" is the control character J - 64, "^ " a caret; anything else stays.
std::u16string UndoCarets(const std::u16string& text)
{
    if (text.find(u'^') == std::u16string::npos)
        return text;
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'^' && i + 1 < text.size()) {
            char16_t n = text[i + 1];
            if (n == u' ') {
                out.push_back(u'^');
                ++i;
                continue;
            }
            if (n >= u'@' && n <= u'_') {
                out.push_back(char16_t(n - 64));
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

// The Windows code page of a $DWGCODEPAGE name: "ANSI_n" and "DOSn" by
// their number, the named pages by theirs. Windows-1252 for ASCII and for
// any name no page here answers to.
int CodePageOf(std::string_view name)
{
    std::string upper(DxfTrim(name));
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    static constexpr int kNumbered[] = {874,  932,  936,  949,  950,  1250, 1251, 1252, 1253, 1254,
                                        1255, 1256, 1257, 1258, 1361, 437,  737,  775,  850,  852,
                                        855,  857,  860,  861,  862,  863,  864,  865,  866,  869};
    for (int page : kNumbered)
        if (upper == "ANSI_" + std::to_string(page) || upper == "DOS" + std::to_string(page))
            return page;
    static constexpr struct {
        std::string_view name;
        int page;
    } kNamed[] = {
        {"MACINTOSH", 10000}, {"BIG5", 950}, {"GB2312", 936}, {"KSC5601", 949}, {"JOHAB", 1361}};
    for (const auto& named : kNamed)
        if (upper == named.name)
            return named.page;
    // ISO8859-1 … ISO8859-9, with a hyphen or an underscore.
    if (upper.size() == 9 && upper.starts_with("ISO8859") && (upper[7] == '-' || upper[7] == '_') &&
        upper[8] >= '1' && upper[8] <= '9')
        return 28590 + (upper[8] - '0');
    return 1252;
}

std::u16string Ascii(std::string_view s)
{
    return std::u16string(s.begin(), s.end());
}

} // namespace

// The first pass over a file: checks it and fills a database.
class DxfInputParser {
public:
    explicit DxfInputParser(DxfInputDatabase& db)
        : db_(db), text_(db.bytes_), cursor_(text_, 0, text_.size())
    {}

    bool Run();

private:
    bool Fail(const std::string& what)
    {
        if (db_.error_.empty())
            db_.error_ = "line " + std::to_string(cursor_.PairLine()) + ": " + what;
        return false;
    }

    // The next pair, checked; false at the end of the text (a malformed
    // pair sets the error).
    bool Next()
    {
        if (!cursor_.Next(pair_)) {
            if (cursor_.failed())
                Fail(cursor_.failed());
            return false;
        }
        DxfValueType type = DxfTypeOf(pair_.code);
        if ((type == DxfValueType::Real && !DxfReal(pair_.value)) ||
            (type == DxfValueType::Integer && !DxfInteger(pair_.value)))
            return Fail("group code " + std::to_string(pair_.code) + " holds \"" +
                        std::string(pair_.value.substr(0, 40)) + "\", not a number");
        return true;
    }
    bool Is0(std::string_view name) const
    {
        return pair_.code == 0 && DxfTrim(pair_.value) == name;
    }
    bool Unclosed(const char* section)
    {
        return db_.error_.empty() ? Fail(std::string("the ") + section + " section is not closed")
                                  : false;
    }

    bool Header(bool resumed);
    bool Tables();
    bool Entities();
    bool SkipSection(const std::string& name);
    void SetEncoding();
    // One table entry read by its table of codes; false at the end of the
    // text, where the entry is left open.
    template <class R, class Own>
    bool Entry(R& record, DxfFields<R> fields, Own&& own)
    {
        return DxfReadRecord([this] { return Next(); }, pair_, record, fields,
                             [this](std::string_view v) { return db_.Decode(v); }, own);
    }

    DxfInputDatabase& db_;
    std::string_view text_;
    DxfInputCursor cursor_;
    DxfInputPair pair_;
};

bool DxfInputParser::Run()
{
    if (text_.starts_with("AutoCAD Binary DXF"))
        return Fail("a binary DXF file; only ASCII DXF files can be read");
    if (text_.size() >= 6 && text_.starts_with("AC") &&
        std::all_of(text_.begin() + 2, text_.begin() + 6,
                    [](char c) { return c >= '0' && c <= '9'; }))
        return Fail("a DWG file; only DXF files can be read");
    bool sections = false;
    std::string last;
    while (Next()) {
        if (pair_.code == 999)
            continue;
        // Old dxflib versions ended the header after its first variables
        // and wrote the rest after it, up to a second ENDSEC.
        if (pair_.code == 9 && last == "HEADER") {
            if (!Header(true))
                return false;
            continue;
        }
        if (Is0("EOF"))
            return sections ? true : Fail("not a DXF file: no section");
        if (!Is0("SECTION"))
            return Fail(sections ? "SECTION or EOF expected" : "not a DXF file: SECTION expected");
        if (!Next())
            return db_.error_.empty() ? Fail("section name missing") : false;
        if (pair_.code != 2)
            return Fail("section name expected");
        std::string name(DxfTrim(pair_.value));
        sections = true;
        last = name;
        bool ok = name == "HEADER"     ? Header(false)
                  : name == "TABLES"   ? Tables()
                  : name == "ENTITIES" ? Entities()
                                       : SkipSection(name);
        if (!ok)
            return false;
    }
    if (!db_.error_.empty())
        return false;
    if (!sections)
        return Fail("not a DXF file: no section");
    return true;
}

bool DxfInputParser::SkipSection(const std::string& name)
{
    while (Next())
        if (Is0("ENDSEC"))
            return true;
    return Unclosed(name.c_str());
}

void DxfInputParser::SetEncoding()
{
    const std::u16string& v = db_.header_.version;
    // AC1021 (R2007) and later hold UTF-8.
    db_.encoding_ = v.size() == 6 && v.starts_with(u"AC") && v >= u"AC1021"
                        ? DxfInputDatabase::Encoding::Utf8
                        : DxfInputDatabase::Encoding::CodePage;
    db_.codePage_ = db_.header_.codePage.empty() ? 0 : CodePageOf(toUtf8(db_.header_.codePage));
}

bool DxfInputParser::Header(bool resumed)
{
    std::string variable;
    tagDXFHEADER& h = db_.header_;
    // Resumed on the first variable after an early ENDSEC: that pair is read.
    for (bool pending = resumed; pending || Next(); pending = false) {
        if (Is0("ENDSEC")) {
            SetEncoding();
            return true;
        }
        const int code = pair_.code;
        if (code == 9) {
            variable = DxfTrim(pair_.value);
            continue;
        }
        tagDXFPOINT3* point = variable == "$EXTMIN"   ? &h.extentMin
                              : variable == "$EXTMAX" ? &h.extentMax
                                                      : nullptr;
        if (point && (code == 10 || code == 20 || code == 30))
            (code == 10 ? point->x : code == 20 ? point->y : point->z) = DxfDouble(pair_.value);
        else if (variable == "$INSBASE" && (code == 10 || code == 20))
            (code == 10 ? h.basePoint.x : h.basePoint.y) = DxfDouble(pair_.value);
        else if (variable == "$ACADVER" && code == 1)
            h.version = Ascii(DxfTrim(pair_.value));
        else if (variable == "$DWGCODEPAGE" && code == 3)
            h.codePage = Ascii(DxfTrim(pair_.value));
        else if (variable == "$INSUNITS" && code == 70)
            h.units = DxfInt32(pair_.value);
    }
    return Unclosed("HEADER");
}

bool DxfInputParser::Tables()
{
    // A file without a header: its texts are UTF-8 or Windows-1252.
    SetEncoding();
    if (!Next())
        return Unclosed("TABLES");
    for (;;) {
        if (Is0("ENDSEC"))
            return true;
        if (pair_.code != 0) {
            if (!Next())
                return Unclosed("TABLES");
            continue;
        }
        std::string type(DxfTrim(pair_.value));
        if (type == "LAYER") {
            static constexpr DxfField<tagDXFLAYER> kCodes[] = {{2, &tagDXFLAYER::name},
                                                               {70, &tagDXFLAYER::flags},
                                                               {62, &tagDXFLAYER::colour},
                                                               {6, &tagDXFLAYER::lineType}};
            tagDXFLAYER layer;
            layer.flags = 0; // no 70 pair: not frozen
            if (!Entry(layer, kCodes, DxfNoOwnCodes))
                return Unclosed("TABLES");
            // The record keeps frozen (1) of the file's flags and marks off
            // (2) by the colour's sign, which it drops.
            layer.flags = ((layer.flags & 1) ? 1 : 0) | (layer.colour < 0 ? 2 : 0);
            layer.colour = layer.colour == INT32_MIN ? INT32_MAX : std::abs(layer.colour);
            db_.layers_.push_back(std::move(layer));
        } else if (type == "LTYPE") {
            static constexpr DxfField<tagDXFLTYPE> kCodes[] = {
                {2, &tagDXFLTYPE::name},           {70, &tagDXFLTYPE::flags},
                {3, &tagDXFLTYPE::description},    {72, &tagDXFLTYPE::alignment},
                {40, &tagDXFLTYPE::patternLength}, {49, &tagDXFLTYPE::dashes}};
            tagDXFLTYPE lt;
            if (!Entry(lt, kCodes, DxfNoOwnCodes))
                return Unclosed("TABLES");
            db_.lineTypes_.push_back(std::move(lt));
        } else if (type == "STYLE") {
            static constexpr DxfField<tagDXFSTYLE> kCodes[] = {
                {2, &tagDXFSTYLE::name},          {70, &tagDXFSTYLE::flags},
                {40, &tagDXFSTYLE::fixedHeight},  {41, &tagDXFSTYLE::widthFactor},
                {50, &tagDXFSTYLE::obliqueAngle}, {71, &tagDXFSTYLE::generationFlags},
                {42, &tagDXFSTYLE::lastHeight},   {3, &tagDXFSTYLE::fontFile},
                {4, &tagDXFSTYLE::bigFontFile}};
            tagDXFSTYLE st;
            // The TrueType face and its flags stand in the extended data
            // of the application "ACAD" only.
            bool acadData = false;
            auto own = [&](const DxfInputPair& p) {
                if (p.code == 1001)
                    acadData = DxfTrim(p.value) == "ACAD";
                else if (p.code == 1000 && acadData)
                    st.trueTypeFace = db_.Decode(p.value);
                else if (p.code == 1071 && acadData)
                    st.fontFlags = DxfInt32(p.value);
                return true;
            };
            if (!Entry(st, kCodes, own))
                return Unclosed("TABLES");
            db_.styles_.push_back(std::move(st));
        } else {
            // TABLE, ENDTAB and the entries of the other tables.
            struct Nothing {
            } nothing;
            if (!Entry(nothing, {}, DxfNoOwnCodes))
                return Unclosed("TABLES");
        }
    }
}

bool DxfInputParser::Entities()
{
    SetEncoding();
    bool more = Next();
    while (more) {
        if (Is0("ENDSEC"))
            return true;
        if (pair_.code != 0) {
            more = Next();
            continue;
        }
        const std::string_view type = DxfTrim(pair_.value);
        DxfInputDatabase::Entity entity{uint32_t(cursor_.Offset()), 0, kDxfOther, 0};
        // Entities that carry others up to a SEQEND.
        std::string_view follower = type == "POLYLINE" ? "VERTEX"
                                    : type == "INSERT" ? "ATTRIB"
                                                       : "";
        const bool listed = type != "VERTEX" && type != "SEQEND" && type != "ATTRIB";
        static constexpr struct {
            std::string_view name;
            int16_t kind;
        } kinds[] = {
            {"LINE", kDxfLine},     {"POLYLINE", kDxfPolyline},   {"LWPOLYLINE", kDxfPolyline},
            {"ARC", kDxfArc},       {"CIRCLE", kDxfCircle},       {"TEXT", kDxfText},
            {"SOLID", kDxfSolid},   {"DIMENSION", kDxfDimension}, {"ELLIPSE", kDxfEllipse},
            {"SPLINE", kDxfSpline}, {"MTEXT", kDxfMtext}};
        for (const auto& k : kinds)
            if (type == k.name)
                entity.kind = k.kind;
        entity.lightweight = type == "LWPOLYLINE";
        if (entity.kind == kDxfOther && listed) {
            std::vector<std::string>& names = db_.otherNames_;
            auto at = std::find(names.begin(), names.end(), type);
            if (at == names.end() && names.size() < 255)
                at = names.insert(names.end(), std::string(type));
            entity.otherName = at == names.end() ? 0 : uint8_t(1 + (at - names.begin()));
        }
        bool paperSpace = false;
        while ((more = Next()) && pair_.code != 0)
            if (pair_.code == 67)
                paperSpace = DxfInteger(pair_.value).value_or(0) != 0;
        // Followers and their SEQEND.
        while (more && !follower.empty()) {
            std::string_view next = DxfTrim(pair_.value);
            if (next != follower && next != "SEQEND")
                break;
            while ((more = Next()) && pair_.code != 0) {}
            if (next == "SEQEND")
                break;
        }
        if (!more)
            return Unclosed("ENTITIES");
        entity.end = uint32_t(cursor_.PairStart());
        if (listed && !paperSpace)
            db_.entities_.push_back(entity);
    }
    return Unclosed("ENTITIES");
}

// ---------------------------------------------------------------------------

void DxfInputDatabase::Clear()
{
    bytes_.clear();
    error_.clear();
    header_ = {};
    layers_.clear();
    lineTypes_.clear();
    styles_.clear();
    layerIndex_.clear();
    lineTypeIndex_.clear();
    styleIndex_.clear();
    entities_.clear();
    otherNames_.clear();
    encoding_ = Encoding::CodePage;
    codePage_ = 0;
}

bool DxfInputDatabase::Read(const std::filesystem::path& path)
{
    Clear();
    std::string extension = path.extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    if (extension == ".dwg") {
        error_ = "a DWG file; only DXF files can be read";
        return false;
    }
    // Only a regular file is opened: a FIFO under the name would hold a
    // plain open until some writer came.
    FileHandle file = openRegularFile(path);
    if (!file) {
        std::error_code ec;
        const bool other =
            std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec);
        error_ = other ? "not a regular file" : "the file cannot be opened";
        return false;
    }
    const std::optional<uint64_t> size = regularFileSize(file.get());
    if (!size) {
        error_ = "not a regular file";
        return false;
    }
    if (*size > kDxfFileSizeLimit) {
        error_ = "the file is larger than " + std::to_string(kDxfFileSizeLimit >> 20) + " MiB";
        return false;
    }
    std::string bytes(size_t(*size), '\0');
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        error_ = "the file cannot be read";
        return false;
    }
    return Parse(std::move(bytes));
}

bool DxfInputDatabase::Parse(std::string bytes)
{
    Clear();
    if (bytes.size() > kDxfFileSizeLimit) {
        error_ = "the file is larger than " + std::to_string(kDxfFileSizeLimit >> 20) + " MiB";
        return false;
    }
    bytes_ = std::move(bytes);
    // A byte-order mark some writers put before the first pair.
    if (bytes_.starts_with("\xEF\xBB\xBF"))
        bytes_.replace(0, 3, "   ");
    DxfInputParser parser(*this);
    if (!parser.Run()) {
        std::string why = error_.empty() ? "unreadable" : error_;
        Clear();
        error_ = why;
        return false;
    }
    IndexNames(layers_, layerIndex_);
    IndexNames(lineTypes_, lineTypeIndex_);
    IndexNames(styles_, styleIndex_);
    return true;
}

std::u16string DxfInputDatabase::Decode(std::string_view value) const
{
    std::u16string out;
    const bool ascii = std::all_of(value.begin(), value.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const bool codePage = encoding_ == Encoding::CodePage;
    if (ascii)
        out.assign(value.begin(), value.end());
    else if (codePage && codePage_ == 1252)
        out = FromCp1252(value); // never taken for UTF-8, which it may look like
    else if (codePage && codePage_ != 0 && codePageToUtf16(codePage_, value, out))
        ;
    else if (!utf8ToUtf16(value, out))
        out = FromCp1252(value);
    if (out.find_first_of(u"^\\") == std::u16string::npos)
        return out;
    return DecodeDxfEscapes(UndoCarets(out));
}

const tagDXFLAYER* DxfInputDatabase::FindLayer(std::u16string_view name) const
{
    return FindNamed(layers_, layerIndex_, name);
}

const tagDXFLTYPE* DxfInputDatabase::FindLineType(std::u16string_view name) const
{
    return FindNamed(lineTypes_, lineTypeIndex_, name);
}

const tagDXFSTYLE* DxfInputDatabase::FindStyle(std::u16string_view name) const
{
    return FindNamed(styles_, styleIndex_, name);
}

int32_t DxfInputDatabase::EntityKind(size_t index) const
{
    return index < entities_.size() ? entities_[index].kind : kDxfOther;
}

std::string_view DxfInputDatabase::EntityName(size_t index) const
{
    if (index >= entities_.size())
        return {};
    const Entity& e = entities_[index];
    switch (e.kind) {
    case kDxfLine: return "LINE";
    case kDxfPolyline: return e.lightweight ? "LWPOLYLINE" : "POLYLINE";
    case kDxfArc: return "ARC";
    case kDxfCircle: return "CIRCLE";
    case kDxfText: return "TEXT";
    case kDxfSolid: return "SOLID";
    case kDxfDimension: return "DIMENSION";
    case kDxfEllipse: return "ELLIPSE";
    case kDxfSpline: return "SPLINE";
    case kDxfMtext: return "MTEXT";
    default: return e.otherName ? std::string_view(otherNames_[e.otherName - 1u]) : "?";
    }
}

const DxfInputDatabase::Entity* DxfInputDatabase::At(size_t index, int32_t kind) const
{
    if (index >= entities_.size() || entities_[index].kind != kind)
        return nullptr;
    return &entities_[index];
}

// ---------------------------------------------------------------------------
// Entity records, filled from the pairs the first pass noted.

namespace {

void Coordinate(tagDXFPOINT3& p, int32_t code, std::string_view value)
{
    // 10, 20, 30: x, y, z.
    const double v = DxfDouble(value);
    if (code / 10 == 1)
        p.x = v;
    else if (code / 10 == 2)
        p.y = v;
    else
        p.z = v;
}

// The extrusion direction (groups 210, 220, 230). Arcs, circles,
// polylines, texts and solids hold their points in the entity's own
// coordinate system; seen from below (0, 0, -1), what mirroring in most CAD
// programs makes, its x axis is the world's -x and its angles turn the
// other way. Ellipses keep world points but run their parameter about the
// extrusion, so there it is the angles that turn back.
struct Extrusion {
    tagDXFPOINT3 normal{0, 0, 1};

    bool Take(const DxfInputPair& pair)
    {
        if (pair.code != 210 && pair.code != 220 && pair.code != 230)
            return false;
        Coordinate(normal, pair.code - 200, pair.value);
        return true;
    }
    // The `own` step of a kind whose only codes beyond its table are these.
    auto Step()
    {
        return [this](const DxfInputPair& pair) {
            Take(pair);
            return true;
        };
    }
    // The test of the arbitrary-axis rule: a normal this close to ±z keeps
    // the world's y as the entity's y.
    bool Mirrored() const
    {
        return normal.z < 0 && std::fabs(normal.x) < 1.0 / 64 && std::fabs(normal.y) < 1.0 / 64;
    }
    void Point(tagDXFPOINT3& p) const
    {
        if (Mirrored())
            p.x = -p.x;
    }
    // A counter-clockwise sweep from a to b (degrees) as the world sees it.
    void Sweep(double& a, double& b) const
    {
        if (!Mirrored())
            return;
        const double start = 180 - b, end = 180 - a;
        a = start;
        b = end;
    }
};

// The header codes every entity has, read before the kind's own table.
constexpr DxfField<tagDXFENTITY> kEntityHeader[] = {
    {8, &tagDXFENTITY::layer}, {6, &tagDXFENTITY::lineType}, {62, &tagDXFENTITY::colour}};

// An entity's record before its pairs: colour by layer, layer "0". Texts
// start at width factor 1 in style STANDARD and an ellipse whole and round,
// what DXF means when the file leaves those codes out.
template <class Record>
void Fresh(Record& record)
{
    record = Record{};
    record.colour = 256;
    record.layer = u"0";
}
void Fresh(tagDXFTEXT& record)
{
    Fresh<tagDXFTEXT>(record);
    record.widthFactor = 1.0;
    record.styleName = u"STANDARD";
}
void Fresh(tagDXFMTEXT& record)
{
    Fresh<tagDXFMTEXT>(record);
    record.styleName = u"STANDARD";
}
void Fresh(tagDXFELLIPSE& record)
{
    Fresh<tagDXFELLIPSE>(record);
    record.ratio = 1.0;
    record.endParameter = 2 * kPi;
}

} // namespace

template <class Record>
const DxfInputDatabase::Entity* DxfInputDatabase::Open(size_t index, int32_t kind, Record& r) const
{
    const Entity* e = At(index, kind);
    if (e)
        Fresh(r);
    return e;
}

template <class Record, class Own>
bool DxfInputDatabase::ReadEntity(DxfInputCursor& pairs, DxfInputPair& pair, Record& r,
                                  Fields<Record> fields, Own&& own) const
{
    return DxfReadRecord([&] { return pairs.Next(pair); }, pair, r, fields,
                         [this](std::string_view v) { return Decode(v); },
                         [&](const DxfInputPair& p) {
                             return DxfTakeField<tagDXFENTITY>(
                                        kEntityHeader, r, p,
                                        [this](std::string_view v) { return Decode(v); }) ||
                                    own(p);
                         });
}

template <class Record, class Own>
bool DxfInputDatabase::Fill(size_t index, int32_t kind, Record& r, Fields<Record> fields,
                            Own&& own) const
{
    const Entity* e = Open(index, kind, r);
    if (!e)
        return false;
    DxfInputCursor pairs(bytes_, e->begin, e->end);
    DxfInputPair pair;
    ReadEntity(pairs, pair, r, fields, own);
    return true;
}

bool DxfInputDatabase::Get(size_t index, tagDXFLINE& r) const
{
    static constexpr DxfField<tagDXFLINE> kCodes[] = {{10, &tagDXFLINE::start},
                                                      {11, &tagDXFLINE::end}};
    return Fill(index, kDxfLine, r, kCodes, DxfNoOwnCodes);
}

bool DxfInputDatabase::Get(size_t index, tagDXFARC& r) const
{
    static constexpr DxfField<tagDXFARC> kCodes[] = {{10, &tagDXFARC::centre},
                                                     {40, &tagDXFARC::radius},
                                                     {50, &tagDXFARC::startAngle},
                                                     {51, &tagDXFARC::endAngle}};
    Extrusion extrusion;
    if (!Fill(index, kDxfArc, r, kCodes, extrusion.Step()))
        return false;
    extrusion.Point(r.centre);
    extrusion.Sweep(r.startAngle, r.endAngle);
    return true;
}

bool DxfInputDatabase::Get(size_t index, tagDXFCIRCLE& r) const
{
    static constexpr DxfField<tagDXFCIRCLE> kCodes[] = {{10, &tagDXFCIRCLE::centre},
                                                        {40, &tagDXFCIRCLE::radius}};
    Extrusion extrusion;
    if (!Fill(index, kDxfCircle, r, kCodes, extrusion.Step()))
        return false;
    extrusion.Point(r.centre);
    return true;
}

bool DxfInputDatabase::Get(size_t index, tagDXFTEXT& r) const
{
    static constexpr DxfField<tagDXFTEXT> kCodes[] = {{10, &tagDXFTEXT::insertion},
                                                      {40, &tagDXFTEXT::height},
                                                      {1, &tagDXFTEXT::text},
                                                      {50, &tagDXFTEXT::rotation},
                                                      {41, &tagDXFTEXT::widthFactor},
                                                      {7, &tagDXFTEXT::styleName},
                                                      {72, &tagDXFTEXT::horizontalAlignment},
                                                      {73, &tagDXFTEXT::verticalAlignment},
                                                      {11, &tagDXFTEXT::alignmentPoint}};
    Extrusion extrusion;
    if (!Fill(index, kDxfText, r, kCodes, extrusion.Step()))
        return false;
    extrusion.Point(r.insertion);
    extrusion.Point(r.alignmentPoint);
    if (extrusion.Mirrored())
        r.rotation = 180 - r.rotation;
    const double radians = r.rotation * kPi / 180.0;
    r.directionX = std::cos(radians);
    r.directionY = std::sin(radians);
    return true;
}

bool DxfInputDatabase::Get(size_t index, tagDXFMTEXT& r) const
{
    // Unlike TEXT's, 11 and 21 here are a direction, not a point, and 31
    // is not read: the text lies in the drawing's plane.
    static constexpr DxfField<tagDXFMTEXT> kCodes[] = {
        {10, &tagDXFMTEXT::insertion},  {40, &tagDXFMTEXT::height},
        {7, &tagDXFMTEXT::styleName},   {71, &tagDXFMTEXT::attachment},
        {11, &tagDXFMTEXT::directionX}, {21, &tagDXFMTEXT::directionY},
        {50, &tagDXFMTEXT::rotation},   {41, &tagDXFMTEXT::columnWidth}};
    std::string contents; // 3 pairs, then the 1 pair: one text in the file's encoding
    auto own = [&](const DxfInputPair& p) {
        // Later versions follow the text with an embedded object of their
        // own (columns), whose pairs reuse the codes above.
        if (p.code == 101)
            return false;
        if (p.code == 1 || p.code == 3)
            contents.append(p.value);
        return true;
    };
    if (!Fill(index, kDxfMtext, r, kCodes, own))
        return false;
    r.contents = Decode(contents);
    return true;
}

bool DxfInputDatabase::Get(size_t index, tagDXFPOLYLINE& r) const
{
    const Entity* e = Open(index, kDxfPolyline, r);
    if (!e)
        return false;
    Extrusion extrusion;
    DxfInputCursor pairs(bytes_, e->begin, e->end);
    DxfInputPair pair;
    if (e->lightweight) {
        // The elevation stands alone in 38, one width for the whole line
        // in 43, and the vertices inline: each 10 starts one.
        static constexpr DxfField<tagDXFPOLYLINE> kCodes[] = {{70, &tagDXFPOLYLINE::flags}};
        ReadEntity(pairs, pair, r, kCodes, [&](const DxfInputPair& p) {
            const double v = DxfDouble(p.value);
            if (p.code == 38)
                r.reference.z = v;
            else if (p.code == 43)
                r.startWidth = r.endWidth = v;
            else if (p.code == 10)
                r.vertices.emplace_back().position.x = v;
            else if (p.code == 20 && !r.vertices.empty())
                r.vertices.back().position.y = v;
            else if (p.code == 42 && !r.vertices.empty())
                r.vertices.back().bulge = v;
            else
                extrusion.Take(p);
            return true;
        });
        for (tagDXFVERTEX& v : r.vertices)
            v.position.z = r.reference.z;
    } else {
        // The heavy form: the polyline's pairs (its elevation the z of a
        // point whose x and y mean nothing), then VERTEX entities to SEQEND.
        static constexpr DxfField<tagDXFPOLYLINE> kCodes[] = {{70, &tagDXFPOLYLINE::flags},
                                                              {40, &tagDXFPOLYLINE::startWidth},
                                                              {41, &tagDXFPOLYLINE::endWidth}};
        static constexpr DxfField<tagDXFVERTEX> kVertexCodes[] = {{10, &tagDXFVERTEX::position},
                                                                  {42, &tagDXFVERTEX::bulge}};
        auto own = [&](const DxfInputPair& p) {
            if (p.code == 30)
                r.reference.z = DxfDouble(p.value);
            else
                extrusion.Take(p);
            return true;
        };
        bool more = ReadEntity(pairs, pair, r, kCodes, own);
        while (more && DxfTrim(pair.value) == "VERTEX") {
            tagDXFVERTEX& vertex = r.vertices.emplace_back();
            vertex.colour = 256;
            vertex.layer = r.layer;
            int32_t flags = 0;
            more = ReadEntity(pairs, pair, vertex, kVertexCodes, [&](const DxfInputPair& p) {
                if (p.code == 70)
                    flags = DxfInt32(p.value);
                return true;
            });
            // Frame control points of a spline-fit polyline and the face
            // records of a polyface mesh are not points of the line.
            if ((flags & 16) || ((flags & 128) && !(flags & 64)))
                r.vertices.pop_back();
        }
        // SEQEND is an entity of its own: its layer, colour and flags are
        // not the polyline's, and the range ends with it.
    }
    // Mirrored, the vertices' x turns back and so does every bulge.
    if (extrusion.Mirrored()) {
        for (tagDXFVERTEX& v : r.vertices) {
            extrusion.Point(v.position);
            v.bulge = -v.bulge;
        }
    }
    return true;
}

bool DxfInputDatabase::Get(size_t index, tagDXFSOLID& r) const
{
    // The file's corners in its order (10 to 13, 20 to 23, 30 to 33); the
    // fourth is the third when absent.
    std::array<tagDXFPOINT3, 4> c{};
    bool fourth = false;
    Extrusion extrusion;
    auto own = [&](const DxfInputPair& p) {
        const int32_t unit = p.code % 10, tens = p.code / 10;
        if (p.code >= 10 && p.code <= 33 && unit <= 3) {
            Coordinate(c[size_t(unit)], tens * 10, p.value);
            fourth = fourth || unit == 3;
        } else {
            extrusion.Take(p);
        }
        return true;
    };
    if (!Fill(index, kDxfSolid, r, {}, own))
        return false;
    if (!fourth)
        c[3] = c[2];
    // DXF gives a quadrilateral's corners in the order 1, 2, 4, 3; the
    // record holds them in drawing order.
    for (tagDXFPOINT3& corner : c)
        extrusion.Point(corner);
    r.corners = {c[0], c[1], c[3], c[2]};
    return true;
}

bool DxfInputDatabase::Get(size_t index, tagDXFELLIPSE& r) const
{
    static constexpr DxfField<tagDXFELLIPSE> kCodes[] = {{10, &tagDXFELLIPSE::centre},
                                                         {11, &tagDXFELLIPSE::majorAxis},
                                                         {40, &tagDXFELLIPSE::ratio},
                                                         {41, &tagDXFELLIPSE::startParameter},
                                                         {42, &tagDXFELLIPSE::endParameter}};
    Extrusion extrusion;
    if (!Fill(index, kDxfEllipse, r, kCodes, extrusion.Step()))
        return false;
    // About -z the parameter runs clockwise: [s, e] is [-e, -s] about +z.
    if (extrusion.Mirrored()) {
        const double start = -r.endParameter, end = -r.startParameter;
        r.startParameter = start;
        r.endParameter = end;
    }
    // The file holds parameters t of the points (a cos t, b sin t); the
    // record gets the angles of those points from the major axis, the
    // turn kept (so 0 and 2 pi of a whole ellipse stay exactly so).
    r.startParameter = DxfEllipseAngle(r.startParameter, r.ratio);
    r.endParameter = DxfEllipseAngle(r.endParameter, r.ratio);
    return true;
}

double DxfEllipseAngle(double parameter, double ratio)
{
    const double a = std::atan2(ratio * std::sin(parameter), std::cos(parameter));
    return a + 2 * kPi * std::round((parameter - a) / (2 * kPi));
}

double DxfEllipseParameter(double angle, double ratio)
{
    const double t = std::atan2(std::sin(angle), ratio * std::cos(angle));
    return t + 2 * kPi * std::round((angle - t) / (2 * kPi));
}

bool DxfInputDatabase::Get(size_t index, tagDXFSPLINE& r) const
{
    // The tangents are pairs of reals, not points: 12 and 22 the start's
    // x and y, 13 and 23 the end's.
    static constexpr DxfField<tagDXFSPLINE> kCodes[] = {
        {70, &tagDXFSPLINE::flags},         {71, &tagDXFSPLINE::degree},
        {42, &tagDXFSPLINE::knotTolerance}, {43, &tagDXFSPLINE::controlTolerance},
        {44, &tagDXFSPLINE::fitTolerance},  {40, &tagDXFSPLINE::knots},
        {41, &tagDXFSPLINE::weights},       {10, &tagDXFSPLINE::controlPoints},
        {11, &tagDXFSPLINE::fitPoints},     {12, &tagDXFSPLINE::startTangentX},
        {22, &tagDXFSPLINE::startTangentY}, {13, &tagDXFSPLINE::endTangentX},
        {23, &tagDXFSPLINE::endTangentY}};
    return Fill(index, kDxfSpline, r, kCodes, DxfNoOwnCodes);
}

std::u16string DxfUnitName(int32_t units)
{
    static constexpr const char16_t* kNames[] = {u"",
                                                 u"インチ",
                                                 u"フィート",
                                                 u"マイル",
                                                 u"ミリメートル",
                                                 u"センチメートル",
                                                 u"メートル",
                                                 u"キロメートル",
                                                 u"マイクロインチ",
                                                 u"ミル",
                                                 u"ヤード",
                                                 u"オングストローム",
                                                 u"ナノメートル",
                                                 u"マイクロメートル",
                                                 u"デシメートル",
                                                 u"デカメートル",
                                                 u"ヘクトメートル",
                                                 u"ギガメートル",
                                                 u"天文単位",
                                                 u"光年",
                                                 u"パーセク",
                                                 u"米国測量フィート"};
    if (units >= 0 && size_t(units) < std::size(kNames))
        return kNames[units];
    const std::string digits = std::to_string(units);
    return std::u16string(digits.begin(), digits.end());
}
