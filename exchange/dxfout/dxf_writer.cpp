// The DXF writer's calls: each escapes the texts of its record, checks what
// the file could not hold and stores a copy in the module's database.
#include "exchange/dxfout/dxf_writer.h"

#include "exchange/dxfout/dxf_writer_database.h"
#include "platform/c_numbers.h"
#include "platform/file.h"
#include "platform/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <type_traits>

namespace {

// Holds everything collected since odWriteDxfInit. It is empty before that first call, and the
// calls that add, read back or write data then answer 0. odWriteDxfFile only reads it, so the same
// content can be written again or added to afterwards.
std::optional<DxfDatabase> g_database;

bool Finite(double v)
{
    return std::isfinite(v);
}
bool Finite(const tagDXFPOINT3& p)
{
    return Finite(p.x) && Finite(p.y) && Finite(p.z);
}
bool Finite(const tagDXFPOINT2& p)
{
    return Finite(p.x) && Finite(p.y);
}

// Takes a value from 0 to 15 only: 9 gives '9', 10 gives 'A' and 15 gives 'F'. The caller masks
// with 0xF to keep to that range.
char16_t HexUpper(int v)
{
    return char16_t(v < 10 ? u'0' + v : u'A' + v - 10);
}

// Writes one UTF-16 code unit as \U+ and exactly four digits, highest first: 0x00E9 is shifted by
// 12, 8, 4 and 0 and gives 0, 0, E, 9, so \U+00E9. It sees single units, so a surrogate pair comes
// out as two escapes.
void AppendUnicodeEscape(std::u16string& out, char16_t c)
{
    out += u"\\U+";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(HexUpper((c >> shift) & 0xF));
}

// Judges one character by converting it there and back. A conversion that succeeds but returns a
// different character counts as a loss, so the caller writes an escape instead of a silent
// substitute.
bool SurvivesCp932(char16_t c)
{
    std::string bytes;
    std::u16string back;
    return utf16ToCp932(std::u16string_view(&c, 1), bytes) && bytes.size() <= 2 &&
           cp932ToUtf16(bytes, back) && back.size() == 1 && back[0] == c;
}

// Replaces the text in place. Escaping a second time changes nothing, because the escapes are
// plain ASCII and the other characters have already been found to survive.
void Escape(std::u16string& text)
{
    text = EscapeDxfText(text);
}

// Covers the two texts that entities and polyline vertices share through tagDXFENTITY. The texts
// particular to a kind are left to its Prepare.
void EscapeHeader(tagDXFENTITY& e)
{
    Escape(e.layer);
    Escape(e.lineType);
}

std::u16string ToLowerAscii(std::u16string s)
{
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return s;
}

// A record whose name is already in the table replaces the old one in its place, so the table
// order stays; any other is appended. Names are compared in their escaped form, so the caller
// escapes the record first. A layer "0" given by the caller thus takes over the first entry made
// by NewDatabase.
template <class Record, class Name>
void Upsert(std::vector<Record>& table, Record record, Name name)
{
    for (Record& r : table)
        if (SameDxfName(name(r), name(record))) {
            r = std::move(record);
            return;
        }
    table.push_back(std::move(record));
}

// Expects the name already escaped, since the stored names are. The result points at the entry in
// the database itself, so AddEntity adds to the block through it; null means that no such block
// has been defined.
DxfBlockEntry* FindBlock(DxfDatabase& db, const std::u16string& escapedName)
{
    for (DxfBlockEntry& b : db.blocks)
        if (SameDxfName(b.record.name, escapedName))
            return &b;
    return nullptr;
}

// These two names belong to the drawing's own spaces, so odWriteDxfBlockData refuses them in any
// mix of ASCII upper and lower case.
bool ReservedBlockName(const std::u16string& name)
{
    return SameDxfName(name, u"*Model_Space") || SameDxfName(name, u"*Paper_Space");
}

// Whether block `from` holds, directly or through its inserts, an insert
// of block `to`.
bool BlockReaches(DxfDatabase& db, const std::u16string& from, const std::u16string& to,
                  int depth = 0)
{
    // A name reaches itself, which is what makes a block inserted directly into itself count as a
    // cycle.
    if (SameDxfName(from, to))
        return true;
    DxfBlockEntry* block = FindBlock(db, from);
    // An undefined block holds nothing and reaches nothing. Past 1000 levels the answer is true,
    // so that the insert is refused rather than the recursion carried further.
    if (!block || depth > 1000)
        return depth > 1000;
    // The list names each inserted block once, however many inserts there are, so repeated inserts
    // do not repeat the walk from here.
    for (const std::u16string& inserted : block->inserts)
        if (BlockReaches(db, inserted, to, depth + 1))
            return true;
    return false;
}

// Record-specific escaping and checks; false refuses the record.
bool Prepare(DxfDatabase&, tagDXFLINE& r, const std::u16string*)
{
    return Finite(r.start) && Finite(r.end);
}
bool Prepare(DxfDatabase&, tagDXFCIRCLE& r, const std::u16string*)
{
    return Finite(r.centre) && Finite(r.radius) && r.radius > 0;
}
bool Prepare(DxfDatabase&, tagDXFARC& r, const std::u16string*)
{
    return Finite(r.centre) && Finite(r.radius) && r.radius > 0 && Finite(r.startAngle) &&
           Finite(r.endAngle);
}
bool Prepare(DxfDatabase&, tagDXFMTEXT& r, const std::u16string*)
{
    // Texts are escaped before the checks are made. A refusal afterwards does no harm, as the
    // record is AddEntity's own copy and is then dropped.
    Escape(r.contents);
    Escape(r.styleName);
    return Finite(r.insertion) && Finite(r.height) && r.height > 0 && Finite(r.directionX) &&
           Finite(r.directionY) && Finite(r.rotation) && r.attachment >= 1 && r.attachment <= 9;
}
// Shared by both polyline kinds. Each vertex is an entity with a layer and line type of its own,
// so its header is escaped here; AddEntity escapes only that of the polyline. An empty vertex list
// passes.
bool PreparePolyline(tagDXFPOLYLINE& r)
{
    if (!Finite(r.reference) || !Finite(r.startWidth) || !Finite(r.endWidth))
        return false;
    for (tagDXFVERTEX& v : r.vertices) {
        EscapeHeader(v);
        if (!Finite(v.position) || !Finite(v.bulge))
            return false;
    }
    return true;
}
bool Prepare(DxfDatabase&, DxfHeavyPolyline& r, const std::u16string*)
{
    return PreparePolyline(r.record);
}
bool Prepare(DxfDatabase&, DxfLightPolyline& r, const std::u16string*)
{
    // The light form needs at least one vertex, while the heavy form is accepted with none.
    return PreparePolyline(r.record) && !r.record.vertices.empty();
}
bool Prepare(DxfDatabase&, tagDXFELLIPSE& r, const std::u16string*)
{
    // Only the x and y parts count towards the length, so an axis of (0, 0, 5) has length 0 and
    // the ellipse is refused. The ratio must lie above 0 and at most at 1; a circle is the case of
    // exactly 1.
    double axis = std::hypot(r.majorAxis.x, r.majorAxis.y);
    return Finite(r.centre) && Finite(r.majorAxis) && axis > 0 && Finite(r.ratio) && r.ratio > 0 &&
           r.ratio <= 1 && Finite(r.startParameter) && Finite(r.endParameter);
}
bool Prepare(DxfDatabase&, tagDXFSPLINE& r, const std::u16string*)
{
    if (r.degree < 1 || r.degree > 25)
        return false;
    const size_t control = r.controlPoints.size();
    // A spline is given by control points or by fit points. Without control points it needs at
    // least two fit points to run between.
    if (control == 0 && r.fitPoints.size() < 2)
        return false;
    // The knot count is fixed by the other two: a cubic with 4 control points needs 4 + 3 + 1 = 8
    // knots. Fewer than degree + 1 control points cannot carry one span.
    if (control > 0 &&
        (control < size_t(r.degree) + 1 || r.knots.size() != control + size_t(r.degree) + 1))
        return false;
    // No weights at all is allowed; otherwise there must be one for each control point. With fit
    // points alone the control count is 0, so any weight is refused.
    if (!r.weights.empty() && r.weights.size() != control)
        return false;
    // Knots may repeat but not fall. The comparison is written negated so that a NaN, for which
    // every comparison is false, also refuses the spline.
    for (size_t i = 1; i < r.knots.size(); ++i)
        if (!(r.knots[i] >= r.knots[i - 1]))
            return false;
    bool finite = Finite(r.knotTolerance) && Finite(r.controlTolerance) && Finite(r.fitTolerance) &&
                  Finite(r.startTangentX) && Finite(r.startTangentY) && Finite(r.endTangentX) &&
                  Finite(r.endTangentY);
    for (double k : r.knots)
        finite = finite && Finite(k);
    for (double w : r.weights)
        finite = finite && Finite(w) && w > 0;
    for (const tagDXFPOINT3& p : r.controlPoints)
        finite = finite && Finite(p);
    for (const tagDXFPOINT3& p : r.fitPoints)
        finite = finite && Finite(p);
    return finite;
}
// Checks the shape of a hatch edge as well as its numbers: positive radii, ratios up to 1,
// matching list sizes. The kinds are tried one after another and the last is taken with std::get,
// which throws for any other, so a new edge kind needs its own branch before that line.
bool EdgeFinite(const tagDXFHATCHEDGE& edge)
{
    if (const auto* l = std::get_if<tagDXFLINEEDGE>(&edge))
        return Finite(l->x1) && Finite(l->y1) && Finite(l->x2) && Finite(l->y2);
    if (const auto* a = std::get_if<tagDXFARCEDGE>(&edge))
        return Finite(a->centreX) && Finite(a->centreY) && Finite(a->radius) && a->radius > 0 &&
               Finite(a->startAngle) && Finite(a->endAngle);
    if (const auto* e = std::get_if<tagDXFELLIPSEEDGE>(&edge))
        return Finite(e->centreX) && Finite(e->centreY) && Finite(e->majorX) && Finite(e->majorY) &&
               Finite(e->ratio) && e->ratio > 0 && e->ratio <= 1 && Finite(e->startAngle) &&
               Finite(e->endAngle);
    if (const auto* s = std::get_if<tagDXFSPLINEEDGE>(&edge)) {
        // The same count rule as for a spline entity: degree 2 with 3 control points needs 3 + 2 +
        // 1 = 6 knots. An edge has no fit points to fall back on, so control points are required.
        if (s->degree < 1 || s->controlPoints.size() < size_t(s->degree) + 1 ||
            s->knots.size() != s->controlPoints.size() + size_t(s->degree) + 1 ||
            (!s->weights.empty() && s->weights.size() != s->controlPoints.size()))
            return false;
        bool ok = true;
        for (double k : s->knots)
            ok = ok && Finite(k);
        for (const tagDXFPOINT2& p : s->controlPoints)
            ok = ok && Finite(p);
        return ok;
    }
    const auto& poly = std::get<tagDXFPOLYEDGE>(edge);
    // One point bounds nothing, so a polyline edge needs two or more.
    bool ok = poly.points.size() >= 2;
    for (const tagDXFPOINT3& p : poly.points)
        ok = ok && Finite(p);
    return ok;
}
// A dash length as the exchange gives it: the text of a finite number.
bool DashText(const std::u16string& text)
{
    if (text.empty() || text.size() > 64)
        return false;
    std::string narrow;
    // Only ASCII gets through, so narrowing each unit to a char loses nothing.
    for (char16_t c : text) {
        if (c >= 0x80)
            return false;
        narrow.push_back(char(c));
    }
    char* end = nullptr;
    const double value = strtodC(narrow.c_str(), &end);
    // The number must use up the whole text: in "1.5mm" the parse ends at the first m and the dash
    // is refused. A null inside the text ends the parse early and fails the same way.
    return end == narrow.c_str() + narrow.size() && Finite(value);
}

// One flag for the whole module, about the hatch last prepared. Prepare sets it, AddEntity reads
// it to leave the hatch out, and odWriteDxfLastHatchCut reports it. Other entities and
// odWriteDxfInit leave it as it was, so it has meaning only straight after a hatch call.
bool& LastHatchCut()
{
    static bool cut = false;
    return cut;
}

bool Prepare(DxfDatabase& db, tagDXFHATCH& r, const std::u16string*)
{
    // Cleared before any check, so a hatch refused below does not pass on the answer of an earlier
    // one.
    LastHatchCut() = false;
    Escape(r.patternName);
    if (r.loops.empty() || !Finite(r.patternAngle) || !Finite(r.patternScale))
        return false;
    for (const tagDXFHATCHLOOP& loop : r.loops) {
        if (loop.edges.empty())
            return false;
        // A polyline edge is a boundary of its own in DXF, not one edge among others.
        bool hasPolyline = false;
        for (const tagDXFHATCHEDGE& edge : loop.edges) {
            hasPolyline = hasPolyline || std::holds_alternative<tagDXFPOLYEDGE>(edge);
            if (!EdgeFinite(edge))
                return false;
        }
        // A loop is either a single polyline edge or a chain of the other kinds; a polyline beside
        // a line or an arc is refused.
        if (hasPolyline && loop.edges.size() != 1)
            return false;
    }
    // Pattern lines are looked at only when the hatch is not solid. Their dashes arrive as texts
    // and each must read as a finite number.
    if (r.solid == 0)
        for (tagDXFPATTERNLINE& line : r.patternLines) {
            if (!Finite(line.angle) || !Finite(line.baseX) || !Finite(line.baseY) ||
                !Finite(line.offsetX) || !Finite(line.offsetY))
                return false;
            for (const std::u16string& dash : line.dashes)
                if (!DashText(dash))
                    return false;
        }
    // R12 draws the hatch as pieces, which a limit may cut: said now, while
    // the caller still knows which entity it is, and the hatch is left out.
    LastHatchCut() = IsR12Database(db) && R12HatchCut(r);
    // A cut hatch also returns true: it is valid, and AddEntity tells it from a refused one by the
    // flag.
    return true;
}
// The name is escaped first because the block lookups below compare escaped names. The block must
// already be defined, so odWriteDxfBlockData has to come before any insert of it. Negative scales
// pass, as only 0 is refused.
bool Prepare(DxfDatabase& db, tagDXFINSERT& r, const std::u16string* block)
{
    Escape(r.blockName);
    Escape(r.text1);
    Escape(r.text2);
    if (!Finite(r.insertion) || !Finite(r.scale) || !Finite(r.rotation))
        return false;
    if (r.scale.x == 0 || r.scale.y == 0 || r.scale.z == 0)
        return false;
    if (!FindBlock(db, r.blockName))
        return false;
    // A block may not hold itself, however many inserts lie between.
    return !block || !BlockReaches(db, r.blockName, EscapeDxfText(*block));
}
bool Prepare(DxfDatabase&, tagDXFSOLID& r, const std::u16string*)
{
    return std::all_of(r.corners.begin(), r.corners.end(),
                       [](const tagDXFPOINT3& p) { return Finite(p); });
}
bool Prepare(DxfDatabase& db, tagDXFDIMENSION& r, const std::u16string*)
{
    Escape(r.blockName);
    Escape(r.textOverride);
    Escape(r.styleName);
    for (std::u16string& t : r.texts)
        Escape(t);
    Escape(r.text8);
    const tagDXFPOINT3* points[] = {&r.definition, &r.textMiddle,  &r.insertion, &r.extension1,
                                    &r.extension2, &r.definition2, &r.arcPoint};
    for (const tagDXFPOINT3* p : points)
        if (!Finite(*p))
            return false;
    if (!Finite(r.measurement) || !Finite(r.rotation) || !Finite(r.extensionLineAngle) ||
        !Finite(r.textRotation))
        return false;
    // A dimension refers to a block that holds its picture, and like an insert it is refused until
    // that block is defined.
    return FindBlock(db, r.blockName) != nullptr;
}
bool Prepare(DxfDatabase&, tagDXFIMAGE& r, const std::u16string*)
{
    Escape(r.filePath);
    // The size is a real number but must be at least 1 each way, so 0.5 is refused. An image
    // without clip vertices passes, since the test over an empty list is true.
    if (!Finite(r.insertion) || !Finite(r.u) || !Finite(r.v) || !Finite(r.pixelsWide) ||
        !Finite(r.pixelsHigh) || r.pixelsWide < 1 || r.pixelsHigh < 1)
        return false;
    return std::all_of(r.clipVertices.begin(), r.clipVertices.end(),
                       [](const tagDXFPOINT2& p) { return Finite(p); });
}

// The two polyline kinds wrap the same record so that they count as different kinds in the packed
// list. These overloads let AddEntity reach the entity header alike whether a record is wrapped or
// derives from tagDXFENTITY.
tagDXFENTITY& Header(DxfHeavyPolyline& p)
{
    return p.record;
}
tagDXFENTITY& Header(DxfLightPolyline& p)
{
    return p.record;
}
tagDXFENTITY& Header(tagDXFENTITY& e)
{
    return e;
}

// The one way into the database for every entity. It finds the target list, escapes, checks, and
// only then stores, so a refused record leaves the drawing unchanged. The record is taken by value
// because escaping alters it, and the caller's own must stay as given. A null block means model
// space.
template <class Record>
int32_t AddEntity(const std::u16string* block, Record record)
{
    if (!g_database)
        return 0;
    DxfDatabase& db = *g_database;
    // The list an entity goes into: model space, or the named defined block.
    DxfBlockEntry* entry = block ? FindBlock(db, EscapeDxfText(*block)) : nullptr;
    if (block && !entry)
        return 0;
    DxfEntities& target = entry ? entry->entities : db.modelSpace;
    // Done here once for every kind, so a new Prepare has only its own texts to escape.
    EscapeHeader(Header(record));
    if (!Prepare(db, record, block))
        return 0;
    // A hatch whose R12 pieces would pass their limit is taken and left out
    // whole (odWriteDxfLastHatchCut says so): a part of it would be as large
    // as the limit allows and still not the hatch.
    if constexpr (std::is_same_v<Record, tagDXFHATCH>)
        if (LastHatchCut())
            return 1;
    // Notes which blocks this block inserts, each name once; BlockReaches follows these lists to
    // refuse cycles. Inserts in model space are not noted, as no block can contain model space.
    if constexpr (std::is_same_v<Record, tagDXFINSERT>)
        if (entry && std::none_of(entry->inserts.begin(), entry->inserts.end(),
                                  [&](const std::u16string& name) {
                                      return SameDxfName(name, record.blockName);
                                  }))
            entry->inserts.push_back(record.blockName);
    target.Add(record);
    return 1;
}

// The kind of a dimension is in the low three bits of its type, with flags above them: 160 & 7 is
// 0 and 37 & 7 is 5. A record sent to the call for another kind is refused before anything is
// looked up.
int32_t AddDimension(const std::u16string* block, const tagDXFDIMENSION& record,
                     std::initializer_list<int> kinds)
{
    const int kind = record.type & 7;
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
        return 0;
    return AddEntity(block, record);
}

// How the entity calls store their records (dxf_writer.h names one per
// call).
template <class Record>
int32_t AsGiven(const std::u16string* block, const Record& r)
{
    return AddEntity(block, r);
}
int32_t HeavyPolyline(const std::u16string* block, const tagDXFPOLYLINE& r)
{
    return AddEntity(block, DxfHeavyPolyline{r});
}
int32_t LightPolyline(const std::u16string* block, const tagDXFPOLYLINE& r)
{
    return AddEntity(block, DxfLightPolyline{r});
}
int32_t LinearDimension(const std::u16string* block, const tagDXFDIMENSION& r)
{
    return AddDimension(block, r, {0, 1});
}
int32_t DiameterDimension(const std::u16string* block, const tagDXFDIMENSION& r)
{
    return AddDimension(block, r, {3});
}
int32_t RadiusDimension(const std::u16string* block, const tagDXFDIMENSION& r)
{
    return AddDimension(block, r, {4});
}
// Two kinds are let through, as DXF numbers an angle between two lines and an angle through three
// points separately.
int32_t AngularDimension(const std::u16string* block, const tagDXFDIMENSION& r)
{
    return AddDimension(block, r, {2, 5});
}

// Numbers are not checked here, so the public calls refuse those that are not finite beforehand.
// Text values are escaped like the names.
int32_t AddHeader(const std::u16string& name, decltype(DxfHeaderVariable::value) value)
{
    if (!g_database || name.empty())
        return 0;
    DxfHeaderVariable variable{EscapeDxfText(name), std::move(value)};
    if (auto* text = std::get_if<std::u16string>(&variable.value))
        Escape(*text);
    // Two versions (R2000 and R12) and one code page are written.
    struct Fixed {
        const char16_t* name;
        const char16_t* values[2];
    };
    // Each row gives a variable and the two values accepted for it. The code page has only one, so
    // it stands twice to fill the row.
    static constexpr Fixed fixed[] = {{u"$ACADVER", {u"AC1015", u"AC1009"}},
                                      {u"$DWGCODEPAGE", {u"ANSI_932", u"ANSI_932"}}};
    for (const Fixed& f : fixed)
        if (SameDxfName(variable.name, f.name)) {
            // A number given for one of these variables finds no text here and is refused. Case is
            // ignored, so "ac1009" is accepted and kept as it was given.
            const auto* text = std::get_if<std::u16string>(&variable.value);
            if (!text || !(SameDxfName(*text, f.values[0]) || SameDxfName(*text, f.values[1])))
                return 0;
        }
    // A variable set twice keeps its first place and its last value.
    for (DxfHeaderVariable& v : g_database->header)
        if (SameDxfName(v.name, variable.name)) {
            v.value = std::move(variable.value);
            return 1;
        }
    g_database->header.push_back(std::move(variable));
    return 1;
}

// Starts the tables with the entries that others refer to by name: layer 0 uses CONTINUOUS, and
// the dimension style uses the text style STANDARD. The caller can replace any of them by writing
// a record of the same name.
DxfDatabase NewDatabase()
{
    DxfDatabase db;
    tagDXFLTYPE lt;
    // One variable serves all three line types, since push_back stores a copy before it is filled
    // again.
    SetLineType(lt, u"BYBLOCK", u"", 0);
    db.lineTypes.push_back(lt);
    SetLineType(lt, u"BYLAYER", u"", 0);
    db.lineTypes.push_back(lt);
    SetLineType(lt, u"CONTINUOUS", u"Solid line", 0);
    db.lineTypes.push_back(lt);
    tagDXFLAYER layer;
    layer.name = u"0";
    layer.lineType = u"CONTINUOUS";
    db.layers.push_back(layer);
    tagDXFSTYLE style;
    style.name = u"STANDARD";
    style.widthFactor = 1.0;
    style.lastHeight = 2.5;
    style.fontFile = u"txt";
    // The escaped and the original form are the same here, because all the texts are ASCII.
    db.textStyles.push_back({style, style});
    tagDXFDIMSTYLE dim;
    dim.name = u"STANDARD";
    dim.DIMSCALE = 1.0;
    dim.DIMASZ = 2.5;
    dim.DIMEXO = 0.625;
    dim.DIMDLI = 3.75;
    dim.DIMEXE = 1.25;
    dim.DIMTXT = 2.5;
    dim.DIMCEN = 2.5;
    dim.DIMALTF = 25.4;
    dim.DIMLFAC = 1.0;
    dim.DIMTFAC = 1.0;
    dim.DIMGAP = 0.625;
    dim.DIMDEC = 4;
    dim.DIMTDEC = 4;
    dim.DIMALTD = 2;
    dim.DIMALTTD = 2;
    dim.DIMTOLJ = 1;
    dim.DIMFIT = 3;
    dim.DIMATFIT = 3;
    dim.DIMLUNIT = 2;
    dim.DIMDSEP = '.';
    dim.DIMLWD = -2;
    dim.DIMLWE = -2;
    dim.DIMTXSTY = u"STANDARD";
    db.dimStyles.push_back(dim);
    return db;
}

// Accepts the extension in any case, so "plan.DXF" passes and "plan.dxf.bak" does not. A file
// named just ".dxf" has no extension for std::filesystem and is refused.
bool HasDxfExtension(const std::filesystem::path& path)
{
    return ToLowerAscii(path.extension().u16string()) == u".dxf";
}

} // namespace

// Ignores case for the letters A to Z only; other letters must match exactly. Both names must be
// in the same form, escaped or not, or equal names would be taken as different.
bool SameDxfName(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - u'a' + u'A');
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - u'a' + u'A');
        if (x != y)
            return false;
    }
    return true;
}

std::u16string EscapeDxfText(const std::u16string& text)
{
    // Plain ASCII and texts that convert back unchanged as a whole need no
    // look at single characters (iconv is slow per call).
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; }))
        return text;
    // Code page 932 has no character of more than two bytes, and a whole
    // that converts back unchanged has every character do so.
    std::string bytes;
    std::u16string back;
    if (utf16ToCp932(text, bytes) && cp932ToUtf16(bytes, back) && back == text)
        return text;
    std::u16string out;
    // An escape puts seven units in the place of one, so the 16 spare units hold two escapes
    // before the string has to grow.
    out.reserve(text.size() + 16);
    for (char16_t c : text) {
        if (c < 0x80 || SurvivesCp932(c))
            out.push_back(c);
        else
            AppendUnicodeEscape(out, c);
    }
    return out;
}

int32_t LoadDxfWriter()
{
    return 1;
}

// Must come before the other calls. Calling it again drops everything collected so far and starts
// from the default tables.
int32_t odWriteDxfInit()
{
    g_database = NewDatabase();
    return 1;
}

int32_t odWriteDxfHeaderIntData(const std::u16string& name, int32_t value)
{
    return AddHeader(name, value);
}
int32_t odWriteDxfHeaderFltData(const std::u16string& name, double value)
{
    return Finite(value) ? AddHeader(name, value) : 0;
}
int32_t odWriteDxfHeaderStrData(const std::u16string& name, const std::u16string& value)
{
    return AddHeader(name, value);
}
int32_t odWriteDxfHeader2DpntData(const std::u16string& name, double x, double y)
{
    return Finite(x) && Finite(y) ? AddHeader(name, tagDXFPOINT2{x, y}) : 0;
}
int32_t odWriteDxfHeader3DpntData(const std::u16string& name, double x, double y, double z)
{
    return Finite(x) && Finite(y) && Finite(z) ? AddHeader(name, tagDXFPOINT3{x, y, z}) : 0;
}

int32_t odWriteDxfTableLtypeData(const tagDXFLTYPE& record)
{
    if (!g_database || record.name.empty() || !Finite(record.patternLength))
        return 0;
    tagDXFLTYPE r = record;
    Escape(r.name);
    Escape(r.description);
    // Every check is made before Upsert, so a refused line type leaves an earlier one of that name
    // in place.
    for (double d : r.dashes)
        if (!Finite(d))
            return 0;
    Upsert(g_database->lineTypes, std::move(r), [](const tagDXFLTYPE& x) { return x.name; });
    return 1;
}

// The line type is only escaped, not looked up, so a layer may be written before the line type it
// names.
int32_t odWriteDxfTableLayerData(const tagDXFLAYER& record)
{
    if (!g_database || record.name.empty())
        return 0;
    tagDXFLAYER r = record;
    Escape(r.name);
    Escape(r.lineType);
    Upsert(g_database->layers, std::move(r), [](const tagDXFLAYER& x) { return x.name; });
    return 1;
}

int32_t odWriteDxfTableStyleData(const tagDXFSTYLE& record)
{
    if (!g_database || record.name.empty() || !Finite(record.fixedHeight) ||
        !Finite(record.widthFactor) || !Finite(record.obliqueAngle) || !Finite(record.lastHeight))
        return 0;
    // Two copies are kept: the escaped one goes by its name in the table, and the untouched one is
    // what odReadDxfTableStyleData gives back.
    DxfTextStyleEntry entry{record, record};
    Escape(entry.record.name);
    Escape(entry.record.fontFile);
    Escape(entry.record.bigFontFile);
    Escape(entry.record.trueTypeFace);
    Upsert(g_database->textStyles, std::move(entry),
           [](const DxfTextStyleEntry& x) { return x.record.name; });
    return 1;
}

int32_t odWriteDxfTableDimStyleData(const tagDXFDIMSTYLE& record)
{
    if (!g_database || record.name.empty())
        return 0;
    tagDXFDIMSTYLE r = record;
    // Lists every text of the style by address, so that each is escaped in place; a text field
    // added to the record belongs in this list.
    for (std::u16string* s :
         {&r.name, &r.DIMPOST, &r.DIMAPOST, &r.arrowBlock, &r.DIMBLK, &r.DIMBLK1, &r.DIMBLK2,
          &r.DIMTXSTY, &r.laterDIMLDRBLK, &r.laterDIMBLK, &r.laterDIMBLK1, &r.laterDIMBLK2})
        Escape(*s);
    for (double v : {r.DIMSCALE, r.DIMASZ, r.DIMEXO, r.DIMDLI, r.DIMEXE, r.DIMRND, r.DIMDLE,
                     r.DIMTP, r.DIMTM, r.DIMTXT, r.DIMCEN, r.DIMTSZ, r.DIMALTF, r.DIMLFAC, r.DIMTVP,
                     r.DIMTFAC, r.DIMGAP, r.DIMALTRND})
        if (!Finite(v))
            return 0;
    Upsert(g_database->dimStyles, std::move(r), [](const tagDXFDIMSTYLE& x) { return x.name; });
    return 1;
}

// Looks the style up by its escaped name but returns the texts as the caller once gave them. The
// default STANDARD can be read too. When nothing is found, the caller's record is left unchanged.
int32_t odReadDxfTableStyleData(const std::u16string& name, tagDXFSTYLE& record)
{
    if (!g_database)
        return 0;
    const std::u16string escaped = EscapeDxfText(name);
    for (const DxfTextStyleEntry& entry : g_database->textStyles)
        if (SameDxfName(entry.record.name, escaped)) {
            record = entry.original;
            return 1;
        }
    return 0;
}

// Defines an empty block that the entity calls then fill by name. Unlike the tables, a name
// already taken is refused rather than replaced, as the first block may already hold entities.
int32_t odWriteDxfBlockData(const tagDXFBLOCK& record)
{
    if (!g_database)
        return 0;
    tagDXFBLOCK r = record;
    for (std::u16string* s : {&r.layer, &r.name, &r.lineType, &r.text1, &r.text2})
        Escape(*s);
    if (r.name.empty() || ReservedBlockName(r.name) || FindBlock(*g_database, r.name) ||
        !Finite(r.base))
        return 0;
    g_database->blocks.push_back({std::move(r), {}, {}});
    return 1;
}

// Makes two functions for each entity call: one passes a null block and so adds to model space,
// the other adds to the block it is given. Store is the function above that picks the record's
// kind.
#define TM_DXF_DEFINE_ENTITY_WRITES(Model, Block, Record, Store)                                   \
    int32_t Model(const Record& r)                                                                 \
    {                                                                                              \
        return Store(nullptr, r);                                                                  \
    }                                                                                              \
    int32_t Block(const std::u16string& block, const Record& r)                                    \
    {                                                                                              \
        return Store(&block, r);                                                                   \
    }
TM_DXF_ENTITY_WRITES(TM_DXF_DEFINE_ENTITY_WRITES)
#undef TM_DXF_DEFINE_ENTITY_WRITES

int32_t odWriteDxfImageData(const tagDXFIMAGE& r)
{
    // Images have this call alone, which puts them in model space.
    return AddEntity(nullptr, r);
}

int32_t odWriteDxfFile(const std::u16string& path, const std::u16string& /*tempFolder*/,
                       const std::u16string& /*tempFolder2*/, int32_t /*reserved*/,
                       uint8_t /*mode*/)
{
    if (!g_database || path.empty())
        return 0;
    const std::filesystem::path target(path);
    // DWG has no writer here; refusing before anything is made keeps an
    // existing file of that name untouched.
    if (!HasDxfExtension(target))
        return 0;
    // The file is written as it is made: the database and a buffer of a
    // few megabytes are all it holds, never the whole file.
    const DxfDatabase& db = *g_database;
    return ReplaceFileWhole(
               target,
               [&db](std::FILE* file) {
                   // A short write, as on a full disk, is reported as false to the serializer that
                   // called the sink.
                   const DxfSink sink = [file](std::string_view bytes) {
                       return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
                   };
                   return IsR12Database(db) ? SerializeDxfR12(db, sink) : SerializeDxf(db, sink);
               })
               ? 1
               : 0;
}

bool ReplaceFileWhole(const std::filesystem::path& target, const std::string& bytes)
{
    return ReplaceFileWhole(target, std::vector<std::string>{bytes});
}

bool ReplaceFileWhole(const std::filesystem::path& target, const std::vector<std::string>& pieces)
{
    // Writes the pieces in order and stops at the first that does not go out whole, which makes
    // the replacement fail.
    return ReplaceFileWhole(target, [&pieces](std::FILE* file) {
        for (const std::string& bytes : pieces)
            if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
                return false;
        return true;
    });
}

// Writes the new content to a temporary file and puts it in the target's place only once `write`
// has succeeded. If `write` fails, the temporary is removed and the existing file keeps its
// content.
bool ReplaceFileWhole(const std::filesystem::path& path,
                      const std::function<bool(std::FILE*)>& write)
{
    // Through a link the file it leads to is replaced, so the link stays.
    const std::filesystem::path target = saveTarget(path);
    if (target.empty())
        return false;
    std::filesystem::path temporary;
    FileHandle file = createReplacementFile(target, &temporary);
    if (!file)
        return false;
    if (!write(file.get())) {
        // The file is closed before it is removed, since Windows does not normally delete an open
        // file. An error in the removal is ignored, as the result is false either way.
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return commitReplacementFile(std::move(file), temporary, target);
}

// The hatch call itself answers 1 both for a stored hatch and for one left out because of the R12
// limit, so this is what tells the two apart. Ask before the next hatch is added.
int32_t odWriteDxfLastHatchCut()
{
    return LastHatchCut() ? 1 : 0;
}
