// The DXF writer's serialiser: the database as an ASCII DXF R2000 file.
//
// Method: the tables are completed first (a layer, line type, text style
// or dimension style that something names but no record defined gets a
// default record) in a walk over the entities that also counts the
// handles they take, then every table, table record, block record, block
// and fixed object gets its handle, so that owners and references are
// known before anything is written. Entities take the following handles in
// the order they are written, which the header's $HANDSEED, written first,
// already counted. The file goes out as it is made.
//
// Values: reals in the shortest form that reads back to the same double;
// texts in code page 932 with control characters as caret pairs.
#include "exchange/dxfout/dxf_writer_database.h"
#include "exchange/dxfout/dxf_writer_serial.h"

#include "platform/c_numbers.h"
#include "platform/math_constants.h"
#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace dxfw {

// ---------------------------------------------------------------- header

enum class VarKind { Int, Real, Text, Point2, Point3 };
struct VarForm {
    VarKind kind;
    int code;
};

const std::map<std::u16string, VarForm>& KnownVariables()
{
    static const std::map<std::u16string, VarForm> table = [] {
        std::map<std::u16string, VarForm> t;
        for (const char16_t* n :
             {u"$ORTHOMODE", u"$REGENMODE", u"$FILLMODE", u"$QTEXTMODE",   u"$DRAGMODE",
              u"$OSMODE",    u"$ATTMODE",   u"$DIMTOL",   u"$DIMLIM",      u"$DIMTIH",
              u"$DIMTOH",    u"$DIMSD1",    u"$DIMSD2",   u"$DIMSE1",      u"$DIMSE2",
              u"$DIMTAD",    u"$DIMZIN",    u"$DIMTZIN",  u"$DIMASO",      u"$DIMSHO",
              u"$DIMUPT",    u"$DIMALT",    u"$DIMALTD",  u"$DIMCLRD",     u"$DIMCLRE",
              u"$DIMCLRT",   u"$DIMALTTZ",  u"$DIMALTU",  u"$DIMALTZ",     u"$DIMTOFL",
              u"$DIMTIX",    u"$DIMSOXD",   u"$DIMSAH",   u"$LUNITS",      u"$LUPREC",
              u"$AXISMODE",  u"$AUNITS",    u"$AUPREC",   u"$LIMCHECK",    u"$BLIPMODE",
              u"$SKPOLY",    u"$USRTIMER",  u"$ANGDIR",   u"$PDMODE",      u"$COORDS",
              u"$USERI1",    u"$USERI2",    u"$USERI3",   u"$USERI4",      u"$USERI5",
              u"$DIMJUST",   u"$DIMTOLJ",   u"$DIMTDEC",  u"$DIMDEC",      u"$DIMADEC",
              u"$DIMALTTD",  u"$DIMAUNIT",  u"$DIMFIT",   u"$DIMUNIT",     u"$MIRRTEXT",
              u"$DIMAZIN",   u"$DIMATFIT",  u"$DIMDSEP",  u"$DIMFRAC",     u"$DIMLUNIT",
              u"$DIMTMOVE",  u"$DIMLWD",    u"$DIMLWE",   u"$MEASUREMENT", u"$INSUNITS"})
            t[n] = {VarKind::Int, 70};
        t[u"$CECOLOR"] = {VarKind::Int, 62};
        for (const char16_t* n :
             {u"$LTSCALE",   u"$TEXTSIZE",  u"$TRACEWID",  u"$DIMSCALE",   u"$DIMASZ",
              u"$DIMEXO",    u"$DIMDLI",    u"$DIMRND",    u"$DIMDLE",     u"$DIMEXE",
              u"$DIMGAP",    u"$DIMTP",     u"$DIMTM",     u"$DIMTXT",     u"$DIMCEN",
              u"$DIMTSZ",    u"$DIMTFAC",   u"$DIMALTF",   u"$DIMLFAC",    u"$DIMTVP",
              u"$DIMALTRND", u"$SKETCHINC", u"$FILLETRAD", u"$ELEVATION",  u"$THICKNESS",
              u"$TDCREATE",  u"$TDUPDATE",  u"$TDINDWG",   u"$TDUSRTIMER", u"$PDSIZE",
              u"$PLINEWID",  u"$USERR1",    u"$USERR2",    u"$USERR3",     u"$USERR4",
              u"$USERR5",    u"$CHAMFERA",  u"$CHAMFERB"})
            t[n] = {VarKind::Real, 40};
        t[u"$ANGBASE"] = {VarKind::Real, 50};
        for (const char16_t* n : {u"$DIMBLK", u"$DIMBLK1", u"$DIMBLK2", u"$DIMPOST", u"$DIMAPOST",
                                  u"$MENU", u"$DIMLDRBLK", u"$HYPERLINKBASE", u"$STYLESHEET"})
            t[n] = {VarKind::Text, 1};
        t[u"$CLAYER"] = {VarKind::Text, 8};
        t[u"$CELTYPE"] = {VarKind::Text, 6};
        t[u"$TEXTSTYLE"] = {VarKind::Text, 7};
        t[u"$DIMTXSTY"] = {VarKind::Text, 7};
        t[u"$DIMSTYLE"] = {VarKind::Text, 2};
        t[u"$UCSNAME"] = {VarKind::Text, 2};
        t[u"$CMLSTYLE"] = {VarKind::Text, 2};
        for (const char16_t* n : {u"$INSBASE", u"$EXTMIN", u"$EXTMAX", u"$VIEWDIR", u"$UCSORG",
                                  u"$UCSXDIR", u"$UCSYDIR"})
            t[n] = {VarKind::Point3, 10};
        for (const char16_t* n :
             {u"$LIMMIN", u"$LIMMAX", u"$AXISUNIT", u"$SNAPBASE", u"$SNAPUNIT", u"$GRIDUNIT"})
            t[n] = {VarKind::Point2, 10};
        return t;
    }();
    return table;
}

// The known variables that came after R12.
const std::set<std::u16string>& LaterVariables()
{
    static const std::set<std::u16string> later = {
        u"$DIMJUST",  u"$DIMTOLJ",   u"$DIMTDEC",     u"$DIMDEC",        u"$DIMADEC",
        u"$DIMALTTD", u"$DIMAUNIT",  u"$DIMFIT",      u"$DIMUNIT",       u"$DIMAZIN",
        u"$DIMATFIT", u"$DIMDSEP",   u"$DIMFRAC",     u"$DIMLUNIT",      u"$DIMTMOVE",
        u"$DIMLWD",   u"$DIMLWE",    u"$MEASUREMENT", u"$DIMSD1",        u"$DIMSD2",
        u"$DIMTZIN",  u"$DIMALTTZ",  u"$DIMALTU",     u"$DIMALTZ",       u"$DIMUPT",
        u"$DIMTXSTY", u"$DIMALTRND", u"$DIMLDRBLK",   u"$HYPERLINKBASE", u"$STYLESHEET",
        u"$CMLSTYLE", u"$UCSNAME",   u"$INSUNITS"};
    return later;
}

// Writes one variable in the form DXF gives it. A value of the wrong kind
// for a known variable is converted between integer and real; a number for
// a text variable (or the reverse) is left out rather than written as
// something the variable cannot mean. Names without "$" are no header
// variables and are left out as well.
void WriteVariable(DxfOut& out, const DxfHeaderVariable& v, bool r12)
{
    if (v.name.empty() || v.name[0] != u'$')
        return;
    std::u16string upper = v.name;
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    if (upper == u"$ACADVER" || upper == u"$DWGCODEPAGE" || upper == u"$HANDSEED")
        return; // written by the serialiser itself
    VarForm form;
    auto known = KnownVariables().find(upper);
    if (r12 && (known == KnownVariables().end() || LaterVariables().count(upper)))
        return;
    if (known != KnownVariables().end()) {
        form = known->second;
    } else {
        static constexpr VarForm byIndex[] = {{VarKind::Int, 70},
                                              {VarKind::Real, 40},
                                              {VarKind::Text, 1},
                                              {VarKind::Point2, 10},
                                              {VarKind::Point3, 10}};
        form = byIndex[v.value.index()];
    }
    const int32_t* i = std::get_if<int32_t>(&v.value);
    const double* r = std::get_if<double>(&v.value);
    const std::u16string* s = std::get_if<std::u16string>(&v.value);
    const tagDXFPOINT2* p2 = std::get_if<tagDXFPOINT2>(&v.value);
    const tagDXFPOINT3* p3 = std::get_if<tagDXFPOINT3>(&v.value);
    DxfOut value;
    switch (form.kind) {
    case VarKind::Int:
        if (i)
            value.Integer(form.code, *i);
        else if (r)
            value.Integer(form.code, std::llround(*r));
        break;
    case VarKind::Real:
        if (r || i)
            value.Real(form.code, r ? *r : double(*i));
        break;
    case VarKind::Text:
        if (s)
            value.Text(form.code, *s);
        break;
    case VarKind::Point2:
        if (p2)
            value.Point(10, p2->x, p2->y);
        else if (p3)
            value.Point(10, p3->x, p3->y);
        break;
    case VarKind::Point3:
        if (p3)
            value.Point(10, *p3);
        else if (p2)
            value.Point(10, {p2->x, p2->y, 0});
        break;
    }
    if (value.data.empty())
        return;
    out.Text(9, v.name);
    out.data += value.data;
}

} // namespace dxfw

using namespace dxfw;

namespace {

// ---------------------------------------------------------------- writer

struct ImageObjects {
    uint64_t image, definition, reactor;
    std::u16string name, path;
    double pixelsWide, pixelsHigh, pixelWidth, pixelHeight;
};

class Serializer {
public:
    explicit Serializer(const DxfDatabase& db)
        : db_(db), completion_(db, [this](const auto& r) { entityHandles_ += HandlesOf(r); }),
          t_(completion_.t)
    {}

    bool Run(const DxfSink& sink)
    {
        AssignHandles();
        const uint64_t seed = next_ + entityHandles_;
        DxfOut out(sink);
        OpenHeader(out, "AC1015");
        for (const DxfHeaderVariable& v : db_.header)
            WriteVariable(out, v);
        out.Ascii(9, "$HANDSEED");
        out.Handle(5, seed);
        out.Ascii(0, "ENDSEC");
        WriteClasses(out);
        WriteTables(out);
        WriteBlocks(out);
        out.Ascii(0, "SECTION");
        out.Ascii(2, "ENTITIES");
        WriteEntities(out, db_.modelSpace, modelRecord_);
        out.Ascii(0, "ENDSEC");
        WriteObjects(out);
        out.Ascii(0, "EOF");
        // A seed that missed a handle would let a reader give it again.
        return out.Flush() && next_ == seed;
    }

private:
    // The handles an entity's Write takes.
    static uint64_t HandlesOf(const DxfHeavyPolyline& p) { return p.record.vertices.size() + 2; }
    static uint64_t HandlesOf(const tagDXFIMAGE&) { return 3; }
    template <class R>
    static uint64_t HandlesOf(const R&)
    {
        return 1;
    }

    struct BlockHandles {
        uint64_t record, begin, end;
    };

    uint64_t Take() { return next_++; }

    bool HasImages() const { return db_.modelSpace.Count<tagDXFIMAGE>() > 0; }

    void AssignHandles()
    {
        for (uint64_t* h :
             {&vportTable_, &ltypeTable_, &layerTable_, &styleTable_, &viewTable_, &ucsTable_,
              &appidTable_, &dimstyleTable_, &blockTable_, &rootDict_, &groupDict_, &layoutDict_,
              &modelLayout_, &paperLayout_, &activeVport_, &acadAppid_})
            *h = Take();
        if (HasImages())
            imageDict_ = Take();
        for (size_t i = 0; i < t_.lineTypes.size(); ++i)
            ltypeHandles_.push_back(Take());
        for (size_t i = 0; i < t_.layers.size(); ++i)
            layerHandles_.push_back(Take());
        for (size_t i = 0; i < t_.textStyles.size(); ++i)
            styleHandles_.push_back(Take());
        for (size_t i = 0; i < t_.dimStyles.size(); ++i)
            dimstyleHandles_.push_back(Take());
        modelRecord_ = {Take(), Take(), Take()};
        paperRecord_ = {Take(), Take(), Take()};
        for (size_t i = 0; i < db_.blocks.size(); ++i)
            blockHandles_.push_back({Take(), Take(), Take()});
    }

    // The block record of a block name, or 0.
    uint64_t BlockRecord(const std::u16string& name) const
    {
        for (size_t i = 0; i < db_.blocks.size(); ++i)
            if (SameDxfName(db_.blocks[i].record.name, name))
                return blockHandles_[i].record;
        return 0;
    }

    uint64_t TextStyleHandle(const std::u16string& name) const
    {
        for (size_t i = 0; i < t_.textStyles.size(); ++i)
            if (SameDxfName(t_.textStyles[i].name, name))
                return styleHandles_[i];
        return 0;
    }

    void WriteClasses(DxfOut& out)
    {
        out.Ascii(0, "SECTION");
        out.Ascii(2, "CLASSES");
        struct Class {
            const char *dxf, *cpp, *app;
            int flags, entity;
        };
        std::vector<Class> classes = {
            {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0, 0},
            {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, 0}};
        if (imageDict_) {
            classes.push_back({"IMAGE", "AcDbRasterImage", "ISM", 127, 1});
            classes.push_back({"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, 0});
            classes.push_back({"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, 0});
        }
        for (const Class& c : classes) {
            out.Ascii(0, "CLASS");
            out.Ascii(1, c.dxf);
            out.Ascii(2, c.cpp);
            out.Ascii(3, c.app);
            out.Integer(90, c.flags);
            out.Integer(280, 0);
            out.Integer(281, c.entity);
        }
        out.Ascii(0, "ENDSEC");
    }

    void TableHead(DxfOut& out, const char* name, uint64_t handle, size_t count)
    {
        out.Ascii(0, "TABLE");
        out.Ascii(2, name);
        out.Handle(5, handle);
        out.Ascii(330, "0");
        out.Ascii(100, "AcDbSymbolTable");
        out.Integer(70, static_cast<long long>(count));
    }

    // A table of records with their handles: its head, the records and
    // ENDTAB. DIMSTYLE's table carries a subclass marker of its own.
    template <class Record>
    void Table(DxfOut& out, const char* name, uint64_t handle, const std::vector<Record>& records,
               const std::vector<uint64_t>& handles,
               void (Serializer::*write)(DxfOut&, const Record&, uint64_t),
               const char* marker = nullptr)
    {
        TableHead(out, name, handle, records.size());
        if (marker)
            out.Ascii(100, marker);
        for (size_t i = 0; i < records.size(); ++i)
            (this->*write)(out, records[i], handles[i]);
        out.Ascii(0, "ENDTAB");
    }

    void RecordHead(DxfOut& out, const char* type, uint64_t handle, uint64_t table,
                    const char* subclass, int handleCode = 5)
    {
        out.Ascii(0, type);
        out.Handle(handleCode, handle);
        out.Handle(330, table);
        out.Ascii(100, "AcDbSymbolTableRecord");
        out.Ascii(100, subclass);
    }

    void WriteTables(DxfOut& out)
    {
        out.Ascii(0, "SECTION");
        out.Ascii(2, "TABLES");

        TableHead(out, "VPORT", vportTable_, 1);
        RecordHead(out, "VPORT", activeVport_, vportTable_, "AcDbViewportTableRecord");
        WriteActiveViewport(out);
        out.Ascii(0, "ENDTAB");

        Table(out, "LTYPE", ltypeTable_, t_.lineTypes, ltypeHandles_, &Serializer::WriteLineType);
        Table(out, "LAYER", layerTable_, t_.layers, layerHandles_, &Serializer::WriteLayer);
        Table(out, "STYLE", styleTable_, t_.textStyles, styleHandles_, &Serializer::WriteTextStyle);

        TableHead(out, "VIEW", viewTable_, 0);
        out.Ascii(0, "ENDTAB");
        TableHead(out, "UCS", ucsTable_, 0);
        out.Ascii(0, "ENDTAB");

        TableHead(out, "APPID", appidTable_, 1);
        RecordHead(out, "APPID", acadAppid_, appidTable_, "AcDbRegAppTableRecord");
        out.Ascii(2, "ACAD");
        out.Integer(70, 0);
        out.Ascii(0, "ENDTAB");

        Table(out, "DIMSTYLE", dimstyleTable_, t_.dimStyles, dimstyleHandles_,
              &Serializer::WriteDimStyle, "AcDbDimStyleTable");

        TableHead(out, "BLOCK_RECORD", blockTable_, db_.blocks.size() + 2);
        WriteBlockRecord(out, u"*Model_Space", modelRecord_.record, modelLayout_);
        WriteBlockRecord(out, u"*Paper_Space", paperRecord_.record, paperLayout_);
        for (size_t i = 0; i < db_.blocks.size(); ++i)
            WriteBlockRecord(out, db_.blocks[i].record.name, blockHandles_[i].record, 0);
        out.Ascii(0, "ENDTAB");

        out.Ascii(0, "ENDSEC");
    }

    void WriteLineType(DxfOut& out, const tagDXFLTYPE& lt, uint64_t handle)
    {
        RecordHead(out, "LTYPE", handle, ltypeTable_, "AcDbLinetypeTableRecord");
        WriteLineTypeFields(out, lt, false);
    }

    void WriteLayer(DxfOut& out, const tagDXFLAYER& layer, uint64_t handle)
    {
        RecordHead(out, "LAYER", handle, layerTable_, "AcDbLayerTableRecord");
        WriteLayerFields(out, layer, false);
    }

    void WriteTextStyle(DxfOut& out, const tagDXFSTYLE& s, uint64_t handle)
    {
        RecordHead(out, "STYLE", handle, styleTable_, "AcDbTextStyleTableRecord");
        WriteTextStyleFields(out, s, false);
    }

    // A terminator block named by its later form, else by the older one.
    void BlockReference(DxfOut& out, int code, const std::u16string& later,
                        const std::u16string& older)
    {
        const uint64_t record = BlockRecord(later.empty() ? older : later);
        if (record)
            out.Handle(code, record);
    }

    void WriteDimStyle(DxfOut& out, const tagDXFDIMSTYLE& d, uint64_t handle)
    {
        RecordHead(out, "DIMSTYLE", handle, dimstyleTable_, "AcDbDimStyleTableRecord", 105);
        WriteDimStyleNames(out, d);
        WriteDimStyleNumbers(out, d, false);
        if (uint64_t style = TextStyleHandle(Or(d.DIMTXSTY, u"STANDARD")))
            out.Handle(340, style);
        BlockReference(out, 341, d.laterDIMLDRBLK, u"");
        BlockReference(out, 342, d.laterDIMBLK, d.DIMBLK);
        BlockReference(out, 343, d.laterDIMBLK1, d.DIMBLK1);
        BlockReference(out, 344, d.laterDIMBLK2, d.DIMBLK2);
        out.Integer(371, d.DIMLWD);
        out.Integer(372, d.DIMLWE);
    }

    void WriteBlockRecord(DxfOut& out, const std::u16string& name, uint64_t handle, uint64_t layout)
    {
        RecordHead(out, "BLOCK_RECORD", handle, blockTable_, "AcDbBlockTableRecord");
        out.Text(2, name);
        out.Handle(340, layout);
    }

    // ------------------------------------------------------------ blocks

    void WriteBlock(DxfOut& out, const tagDXFBLOCK& block, const BlockHandles& h, bool paper,
                    const DxfEntities* entities)
    {
        const std::u16string layer = Or(block.layer, u"0");
        out.Ascii(0, "BLOCK");
        out.Handle(5, h.begin);
        out.Handle(330, h.record);
        out.Ascii(100, "AcDbEntity");
        if (paper)
            out.Integer(67, 1);
        out.Text(8, layer);
        out.Ascii(100, "AcDbBlockBegin");
        out.Text(2, block.name);
        const bool anonymous = !block.name.empty() && block.name[0] == u'*' && entities;
        out.Integer(70, anonymous ? 1 : 0);
        out.Point(10, block.base);
        out.Text(3, block.name);
        out.Ascii(1, "");
        if (entities)
            WriteEntities(out, *entities, h);
        out.Ascii(0, "ENDBLK");
        out.Handle(5, h.end);
        out.Handle(330, h.record);
        out.Ascii(100, "AcDbEntity");
        if (paper)
            out.Integer(67, 1);
        out.Text(8, layer);
        out.Ascii(100, "AcDbBlockEnd");
    }

    void WriteBlocks(DxfOut& out)
    {
        out.Ascii(0, "SECTION");
        out.Ascii(2, "BLOCKS");
        tagDXFBLOCK model, paper;
        model.name = u"*Model_Space";
        paper.name = u"*Paper_Space";
        WriteBlock(out, model, modelRecord_, false, nullptr);
        WriteBlock(out, paper, paperRecord_, true, nullptr);
        for (size_t i = 0; i < db_.blocks.size(); ++i)
            WriteBlock(out, db_.blocks[i].record, blockHandles_[i], false, &db_.blocks[i].entities);
        out.Ascii(0, "ENDSEC");
    }

    // ---------------------------------------------------------- entities

    void EntityHead(DxfOut& out, const char* type, uint64_t handle, uint64_t owner,
                    const tagDXFENTITY& e)
    {
        out.Ascii(0, type);
        out.Handle(5, handle);
        out.Handle(330, owner);
        out.Ascii(100, "AcDbEntity");
        WriteEntityLayer(out, e);
    }

    void WriteEntities(DxfOut& out, const DxfEntities& entities, const BlockHandles& owner)
    {
        entities.ForEach([&](const auto& r) {
            Write(out, r, owner.record);
            out.EndRecord();
        });
    }

    template <class R>
    requires(kAlikeType<R> != nullptr) void Write(DxfOut& out, const R& r, uint64_t owner)
    {
        EntityHead(out, kAlikeType<R>, Take(), owner, r);
        WriteEntityFields(out, r, false);
    }

    // Contents longer than one value go out in pieces of at most 250
    // characters, never cut inside a caret pair or a "\U+XXXX" escape.
    static std::vector<std::u16string> ContentPieces(const std::u16string& text)
    {
        constexpr size_t piece = 250;
        std::vector<std::u16string> pieces;
        size_t at = 0;
        do {
            // Outgoing width: control characters and carets take two.
            size_t width = 0;
            size_t end = at;
            while (end < text.size()) {
                const char16_t c = text[end];
                size_t w = (c < 0x20 || c == u'^') ? 2 : 1;
                if (c == u'\\' && text.size() - end >= 7 && text[end + 1] == u'U' &&
                    text[end + 2] == u'+')
                    w = 7;
                if (width + w > piece)
                    break;
                width += w;
                end += w == 7 ? 7 : 1;
            }
            pieces.push_back(text.substr(at, end - at));
            at = end;
        } while (at < text.size());
        return pieces;
    }

    void Write(DxfOut& out, const tagDXFMTEXT& r, uint64_t owner)
    {
        EntityHead(out, "MTEXT", Take(), owner, r);
        out.Ascii(100, "AcDbMText");
        out.Point(10, r.insertion);
        out.Real(40, r.height);
        out.Real(41, 0);
        out.Integer(71, r.attachment);
        out.Integer(72, 5);
        std::vector<std::u16string> pieces = ContentPieces(r.contents);
        for (size_t i = 0; i + 1 < pieces.size(); ++i)
            out.Text(3, pieces[i]);
        out.Text(1, pieces.back());
        out.Text(7, Or(r.styleName, u"STANDARD"));
        // The direction is written as a vector: the meaning of a bare
        // rotation of MTEXT (degrees or radians) is read differently.
        double dx = r.directionX, dy = r.directionY;
        if (dx == 0 && dy == 0) {
            const double a = r.rotation * kPi / 180.0;
            dx = std::cos(a);
            dy = std::sin(a);
        }
        out.Point(11, {dx, dy, 0});
    }

    void Write(DxfOut& out, const DxfHeavyPolyline& p, uint64_t owner)
    {
        const tagDXFPOLYLINE& r = p.record;
        const uint64_t handle = Take();
        EntityHead(out, "POLYLINE", handle, owner, r);
        out.Ascii(100, "AcDb2dPolyline");
        out.Integer(66, 1);
        out.Point(10, {0, 0, r.reference.z});
        out.Integer(70, r.flags & (1 | 2 | 4 | 128));
        if (r.startWidth != 0)
            out.Real(40, r.startWidth);
        if (r.endWidth != 0)
            out.Real(41, r.endWidth);
        for (const tagDXFVERTEX& v : r.vertices) {
            tagDXFENTITY head = v;
            if (head.layer.empty())
                head.layer = r.layer;
            EntityHead(out, "VERTEX", Take(), handle, head);
            out.Ascii(100, "AcDbVertex");
            out.Ascii(100, "AcDb2dVertex");
            out.Point(10, v.position);
            if (v.bulge != 0)
                out.Real(42, v.bulge);
            out.Integer(70, 0);
        }
        tagDXFENTITY end;
        end.layer = r.layer;
        end.lineType.clear();
        end.colour = 256;
        EntityHead(out, "SEQEND", Take(), handle, end);
    }

    void Write(DxfOut& out, const DxfLightPolyline& p, uint64_t owner)
    {
        const tagDXFPOLYLINE& r = p.record;
        EntityHead(out, "LWPOLYLINE", Take(), owner, r);
        out.Ascii(100, "AcDbPolyline");
        out.Integer(90, static_cast<long long>(r.vertices.size()));
        out.Integer(70, r.flags & (1 | 128));
        const bool constant = r.startWidth == r.endWidth;
        if (constant && r.startWidth != 0)
            out.Real(43, r.startWidth);
        if (r.reference.z != 0)
            out.Real(38, r.reference.z);
        for (const tagDXFVERTEX& v : r.vertices) {
            out.Point(10, v.position.x, v.position.y);
            if (!constant) {
                out.Real(40, r.startWidth);
                out.Real(41, r.endWidth);
            }
            if (v.bulge != 0)
                out.Real(42, v.bulge);
        }
    }

    void Write(DxfOut& out, const tagDXFELLIPSE& r, uint64_t owner)
    {
        EntityHead(out, "ELLIPSE", Take(), owner, r);
        out.Ascii(100, "AcDbEllipse");
        out.Point(10, r.centre);
        out.Point(11, r.majorAxis);
        out.Point(210, {0, 0, 1});
        out.Real(40, r.ratio);
        out.Real(41, r.startParameter);
        out.Real(42, r.endParameter);
    }

    void Write(DxfOut& out, const tagDXFSPLINE& r, uint64_t owner)
    {
        EntityHead(out, "SPLINE", Take(), owner, r);
        out.Ascii(100, "AcDbSpline");
        out.Point(210, {0, 0, 1});
        bool weighted = false;
        for (double w : r.weights)
            weighted = weighted || w != 1.0;
        int flags = (r.flags & (1 | 2 | 4)) | 8;
        if (weighted)
            flags |= 4;
        const bool writeWeights = (flags & 4) && r.weights.size() == r.controlPoints.size();
        if (!writeWeights)
            flags &= ~4;
        out.Integer(70, flags);
        out.Integer(71, r.degree);
        out.Integer(72, static_cast<long long>(r.knots.size()));
        out.Integer(73, static_cast<long long>(r.controlPoints.size()));
        out.Integer(74, static_cast<long long>(r.fitPoints.size()));
        out.Real(42, r.knotTolerance > 0 ? r.knotTolerance : 1e-10);
        out.Real(43, r.controlTolerance > 0 ? r.controlTolerance : 1e-10);
        if (!r.fitPoints.empty()) {
            out.Real(44, r.fitTolerance > 0 ? r.fitTolerance : 1e-10);
            if (r.startTangentX != 0 || r.startTangentY != 0)
                out.Point(12, {r.startTangentX, r.startTangentY, 0});
            if (r.endTangentX != 0 || r.endTangentY != 0)
                out.Point(13, {r.endTangentX, r.endTangentY, 0});
        }
        for (double k : r.knots)
            out.Real(40, k);
        if (writeWeights)
            for (double w : r.weights)
                out.Real(41, w);
        for (const tagDXFPOINT3& p : r.controlPoints)
            out.Point(10, p);
        for (const tagDXFPOINT3& p : r.fitPoints)
            out.Point(11, p);
    }

    static double DashValue(const std::u16string& text)
    {
        std::string narrow(text.begin(), text.end());
        return strtodC(narrow.c_str(), nullptr);
    }

    void WriteEdge(DxfOut& out, const tagDXFHATCHEDGE& edge)
    {
        out.Integer(72, HatchEdgeKind(edge));
        if (const auto* l = std::get_if<tagDXFLINEEDGE>(&edge)) {
            out.Point(10, l->x1, l->y1);
            out.Point(11, l->x2, l->y2);
        } else if (const auto* a = std::get_if<tagDXFARCEDGE>(&edge)) {
            out.Point(10, a->centreX, a->centreY);
            out.Real(40, a->radius);
            out.Real(50, a->startAngle);
            out.Real(51, a->endAngle);
            out.Integer(73, a->counterClockwise ? 1 : 0);
        } else if (const auto* e = std::get_if<tagDXFELLIPSEEDGE>(&edge)) {
            out.Point(10, e->centreX, e->centreY);
            out.Point(11, e->majorX, e->majorY);
            out.Real(40, e->ratio);
            out.Real(50, e->startAngle);
            out.Real(51, e->endAngle);
            out.Integer(73, e->counterClockwise ? 1 : 0);
        } else if (const auto* s = std::get_if<tagDXFSPLINEEDGE>(&edge)) {
            const bool rational = !s->weights.empty();
            out.Integer(94, s->degree);
            out.Integer(73, rational ? 1 : 0);
            out.Integer(74, 0);
            out.Integer(95, static_cast<long long>(s->knots.size()));
            out.Integer(96, static_cast<long long>(s->controlPoints.size()));
            for (double k : s->knots)
                out.Real(40, k);
            for (size_t i = 0; i < s->controlPoints.size(); ++i) {
                out.Point(10, s->controlPoints[i].x, s->controlPoints[i].y);
                if (rational)
                    out.Real(42, s->weights[i]);
            }
        }
    }

    void Write(DxfOut& out, const tagDXFHATCH& r, uint64_t owner)
    {
        EntityHead(out, "HATCH", Take(), owner, r);
        out.Ascii(100, "AcDbHatch");
        out.Point(10, {0, 0, 0});
        out.Point(210, {0, 0, 1});
        const bool solid = r.solid != 0;
        out.Text(2, Or(r.patternName, solid ? u"SOLID" : u"_USER"));
        out.Integer(70, solid ? 1 : 0);
        out.Integer(71, 0);
        out.Integer(91, static_cast<long long>(r.loops.size()));
        for (const tagDXFHATCHLOOP& loop : r.loops) {
            const auto* poly = std::get_if<tagDXFPOLYEDGE>(&loop.edges.front());
            if (poly) {
                bool bulges = false;
                for (const tagDXFPOINT3& p : poly->points)
                    bulges = bulges || p.z != 0;
                out.Integer(92, (loop.flags & ~2) | 2);
                out.Integer(72, bulges ? 1 : 0);
                out.Integer(73, 1);
                out.Integer(93, static_cast<long long>(poly->points.size()));
                for (const tagDXFPOINT3& p : poly->points) {
                    out.Point(10, p.x, p.y);
                    if (bulges)
                        out.Real(42, p.z);
                }
            } else {
                out.Integer(92, loop.flags & ~2);
                out.Integer(93, static_cast<long long>(loop.edges.size()));
                for (const tagDXFHATCHEDGE& edge : loop.edges)
                    WriteEdge(out, edge);
            }
            out.Integer(97, 0);
        }
        out.Integer(75, 0);
        out.Integer(76, solid ? 1 : r.patternType);
        if (!solid) {
            out.Real(52, r.patternAngle);
            out.Real(41, r.patternScale != 0 ? r.patternScale : 1.0);
            out.Integer(77, r.patternDouble ? 1 : 0);
            out.Integer(78, static_cast<long long>(r.patternLines.size()));
            for (const tagDXFPATTERNLINE& line : r.patternLines) {
                out.Real(53, line.angle);
                out.Real(43, line.baseX);
                out.Real(44, line.baseY);
                out.Real(45, line.offsetX);
                out.Real(46, line.offsetY);
                out.Integer(79, static_cast<long long>(line.dashes.size()));
                for (const std::u16string& dash : line.dashes)
                    out.Real(49, DashValue(dash));
            }
        }
        out.Integer(98, 0);
    }

    void Write(DxfOut& out, const tagDXFDIMENSION& r, uint64_t owner)
    {
        EntityHead(out, "DIMENSION", Take(), owner, r);
        out.Ascii(100, "AcDbDimension");
        out.Text(2, r.blockName);
        out.Point(10, r.definition);
        out.Point(11, r.textMiddle);
        if (r.insertion.x != 0 || r.insertion.y != 0 || r.insertion.z != 0)
            out.Point(12, r.insertion);
        const int kind = r.type & 7;
        out.Integer(70, (r.type & (7 | 128)) | 32);
        out.Integer(71, 5);
        out.Real(42, r.measurement);
        if (r.hasTextOverride || !r.textOverride.empty())
            out.Text(1, r.textOverride);
        if (r.textRotation != 0)
            out.Real(53, r.textRotation);
        out.Text(3, Or(r.styleName, u"STANDARD"));
        switch (kind) {
        case 0:
        case 1:
            out.Ascii(100, "AcDbAlignedDimension");
            out.Point(13, r.extension1);
            out.Point(14, r.extension2);
            if (kind == 0) {
                out.Real(50, r.rotation);
                if (r.extensionLineAngle != 90.0)
                    out.Real(52, r.extensionLineAngle - 90.0);
                out.Ascii(100, "AcDbRotatedDimension");
            }
            break;
        case 2:
            out.Ascii(100, "AcDb2LineAngularDimension");
            out.Point(13, r.extension1);
            out.Point(14, r.extension2);
            out.Point(15, r.definition2);
            out.Point(16, r.arcPoint);
            break;
        case 3:
            out.Ascii(100, "AcDbDiametricDimension");
            out.Point(15, r.definition2);
            out.Real(40, 0);
            break;
        case 4:
            out.Ascii(100, "AcDbRadialDimension");
            out.Point(15, r.definition2);
            out.Real(40, 0);
            break;
        default:
            out.Ascii(100, "AcDb3PointAngularDimension");
            out.Point(13, r.extension1);
            out.Point(14, r.extension2);
            out.Point(15, r.definition2);
            break;
        }
    }

    void Write(DxfOut& out, const tagDXFIMAGE& r, uint64_t owner)
    {
        ImageObjects objects;
        objects.image = Take();
        objects.definition = Take();
        objects.reactor = Take();
        objects.path = r.filePath;
        objects.pixelsWide = r.pixelsWide;
        objects.pixelsHigh = r.pixelsHigh;
        objects.pixelWidth = std::hypot(r.u.x, r.u.y) / r.pixelsWide;
        objects.pixelHeight = std::hypot(r.v.x, r.v.y) / r.pixelsHigh;
        objects.name = ImageName(r.filePath);
        images_.push_back(objects);

        EntityHead(out, "IMAGE", objects.image, owner, r);
        out.Ascii(100, "AcDbRasterImage");
        out.Integer(90, 0);
        out.Point(10, r.insertion);
        // DXF spans one pixel with u and v; the record spans the image.
        out.Point(11, {r.u.x / r.pixelsWide, r.u.y / r.pixelsWide, r.u.z / r.pixelsWide});
        out.Point(12, {r.v.x / r.pixelsHigh, r.v.y / r.pixelsHigh, r.v.z / r.pixelsHigh});
        out.Point(13, r.pixelsWide, r.pixelsHigh);
        out.Handle(340, objects.definition);
        out.Integer(70, static_cast<long long>(r.displayFlags & 0xF));
        out.Integer(280, r.clipping ? 1 : 0);
        out.Integer(281, std::clamp(r.brightness, 0, 100));
        out.Integer(282, std::clamp(r.contrast, 0, 100));
        out.Integer(283, std::clamp(r.fade, 0, 100));
        out.Handle(360, objects.reactor);
        std::vector<tagDXFPOINT2> clip = r.clipVertices;
        if (clip.size() < 2)
            clip = {{-0.5, -0.5}, {r.pixelsWide - 0.5, r.pixelsHigh - 0.5}};
        out.Integer(71, clip.size() == 2 ? 1 : 2);
        out.Integer(91, static_cast<long long>(clip.size()));
        for (const tagDXFPOINT2& p : clip)
            out.Point(14, p.x, p.y);
    }

    // The image dictionary's key: the file's name without folder and
    // extension, numbered when taken already.
    std::u16string ImageName(const std::u16string& path)
    {
        size_t slash = path.find_last_of(u"/\\");
        std::u16string base = path.substr(slash == std::u16string::npos ? 0 : slash + 1);
        size_t dot = base.find_last_of(u'.');
        if (dot != std::u16string::npos && dot > 0)
            base.resize(dot);
        if (base.empty())
            base = u"IMAGE";
        std::u16string name = base;
        for (int n = 1;; ++n) {
            bool taken = false;
            for (const ImageObjects& o : images_)
                taken = taken || SameDxfName(o.name, name);
            if (!taken)
                return name;
            name = base + u"_" + toUtf16(std::to_string(n));
        }
    }

    // ----------------------------------------------------------- objects

    void Dictionary(DxfOut& out, uint64_t handle, uint64_t owner,
                    const std::vector<std::pair<std::u16string, uint64_t>>& entries)
    {
        out.Ascii(0, "DICTIONARY");
        out.Handle(5, handle);
        if (owner) {
            out.Ascii(102, "{ACAD_REACTORS");
            out.Handle(330, owner);
            out.Ascii(102, "}");
        }
        out.Handle(330, owner);
        out.Ascii(100, "AcDbDictionary");
        out.Integer(281, 1);
        for (const auto& [name, entry] : entries) {
            out.Text(3, name);
            out.Handle(350, entry);
        }
    }

    void Layout(DxfOut& out, uint64_t handle, const char* name, int order, uint64_t record,
                bool model)
    {
        out.Ascii(0, "LAYOUT");
        out.Handle(5, handle);
        out.Ascii(102, "{ACAD_REACTORS");
        out.Handle(330, layoutDict_);
        out.Ascii(102, "}");
        out.Handle(330, layoutDict_);
        out.Ascii(100, "AcDbPlotSettings");
        out.Ascii(1, "");
        out.Ascii(2, "none_device");
        out.Ascii(4, "");
        out.Ascii(6, "");
        for (int code = 40; code <= 49; ++code)
            out.Real(code, 0);
        out.Real(140, 0);
        out.Real(141, 0);
        out.Real(142, 1);
        out.Real(143, 1);
        out.Integer(70, model ? 1712 : 688);
        out.Integer(72, 1);
        out.Integer(73, 0);
        out.Integer(74, 5);
        out.Ascii(7, "");
        out.Integer(75, 16);
        out.Real(147, 1);
        out.Real(148, 0);
        out.Real(149, 0);
        out.Ascii(100, "AcDbLayout");
        out.Ascii(1, name);
        out.Integer(70, 1);
        out.Integer(71, order);
        out.Point(10, 0, 0);
        out.Point(11, 420, 297);
        out.Point(12, {0, 0, 0});
        out.Point(14, {0, 0, 0});
        out.Point(15, {0, 0, 0});
        out.Real(146, 0);
        out.Point(13, {0, 0, 0});
        out.Point(16, {1, 0, 0});
        out.Point(17, {0, 1, 0});
        out.Integer(76, 1);
        out.Handle(330, record);
    }

    void WriteObjects(DxfOut& out)
    {
        out.Ascii(0, "SECTION");
        out.Ascii(2, "OBJECTS");
        std::vector<std::pair<std::u16string, uint64_t>> root = {{u"ACAD_GROUP", groupDict_}};
        if (imageDict_)
            root.push_back({u"ACAD_IMAGE_DICT", imageDict_});
        root.push_back({u"ACAD_LAYOUT", layoutDict_});
        Dictionary(out, rootDict_, 0, root);
        Dictionary(out, groupDict_, rootDict_, {});
        Dictionary(out, layoutDict_, rootDict_,
                   {{u"Layout1", paperLayout_}, {u"Model", modelLayout_}});
        Layout(out, modelLayout_, "Model", 0, modelRecord_.record, true);
        Layout(out, paperLayout_, "Layout1", 1, paperRecord_.record, false);
        if (imageDict_) {
            std::vector<std::pair<std::u16string, uint64_t>> entries;
            for (const ImageObjects& o : images_)
                entries.push_back({o.name, o.definition});
            Dictionary(out, imageDict_, rootDict_, entries);
            for (const ImageObjects& o : images_) {
                out.Ascii(0, "IMAGEDEF");
                out.Handle(5, o.definition);
                out.Ascii(102, "{ACAD_REACTORS");
                out.Handle(330, imageDict_);
                out.Handle(330, o.reactor);
                out.Ascii(102, "}");
                out.Handle(330, imageDict_);
                out.Ascii(100, "AcDbRasterImageDef");
                out.Integer(90, 0);
                out.Text(1, o.path);
                out.Point(10, o.pixelsWide, o.pixelsHigh);
                out.Point(11, o.pixelWidth, o.pixelHeight);
                out.Integer(280, 1);
                out.Integer(281, 0);

                out.Ascii(0, "IMAGEDEF_REACTOR");
                out.Handle(5, o.reactor);
                out.Handle(330, o.image);
                out.Ascii(100, "AcDbRasterImageDefReactor");
                out.Integer(90, 2);
                out.Handle(330, o.image);
            }
        }
        out.Ascii(0, "ENDSEC");
    }

    const DxfDatabase& db_;
    uint64_t entityHandles_ = 0; // counted by completion_, so before it
    Completion completion_;
    const Tables& t_;
    uint64_t next_ = 1;
    uint64_t vportTable_ = 0, ltypeTable_ = 0, layerTable_ = 0, styleTable_ = 0, viewTable_ = 0,
             ucsTable_ = 0, appidTable_ = 0, dimstyleTable_ = 0, blockTable_ = 0, rootDict_ = 0,
             groupDict_ = 0, layoutDict_ = 0, modelLayout_ = 0, paperLayout_ = 0, activeVport_ = 0,
             acadAppid_ = 0, imageDict_ = 0;
    std::vector<uint64_t> ltypeHandles_, layerHandles_, styleHandles_, dimstyleHandles_;
    BlockHandles modelRecord_{}, paperRecord_{};
    std::vector<BlockHandles> blockHandles_;
    std::vector<ImageObjects> images_;
};

} // namespace

bool SerializeDxf(const DxfDatabase& db, const DxfSink& sink)
{
    return Serializer(db).Run(sink);
}
