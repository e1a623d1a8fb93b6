// Pieces the DXF serialisers share: the value writer, the header
// variables and the completion of the tables.
#pragma once

#include "exchange/dxfout/dxf_writer_database.h"

#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dxfw {

class DxfOut {
public:
    std::string data;
    // Where a full buffer goes (the file): a large file passes through a
    // buffer of about kPieceBytes and is never held whole. Without a
    // sink `data` keeps everything.
    DxfSink sink;
    static constexpr size_t kPieceBytes = size_t(1) << 20;

    DxfOut() = default;
    explicit DxfOut(DxfSink to) : sink(std::move(to)) { data.reserve(kPieceBytes + (64 << 10)); }

    // After a record: a full buffer goes to the sink.
    void EndRecord()
    {
        if (data.size() >= kPieceBytes)
            (void)Flush();
    }
    // What the buffer holds to the sink; false once the sink has failed.
    bool Flush()
    {
        if (sink && !data.empty()) {
            failed_ = failed_ || !sink(data);
            data.clear();
        }
        return !failed_;
    }

    // Right-aligned in three columns, as "%3d" (without printf: a file of
    // a million entities has some twenty million codes).
    void Code(int code)
    {
        char buf[16];
        const char* end = std::to_chars(buf, buf + sizeof buf, code).ptr;
        for (long n = end - buf; n < 3; ++n)
            data.push_back(' ');
        data.append(buf, size_t(end - buf));
        data.push_back('\n');
    }
    void Ascii(int code, std::string_view value)
    {
        Code(code);
        data.append(value);
        data.push_back('\n');
    }
    void Text(int code, const std::u16string& value)
    {
        Code(code);
        AppendText(value);
        data.push_back('\n');
    }
    void Integer(int code, long long value)
    {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, value);
        Ascii(code, std::string_view(buf, size_t(r.ptr - buf)));
    }
    void Real(int code, double value)
    {
        if (!std::isfinite(value) || value == 0)
            value = 0; // also turns -0 into 0
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, value);
        std::string_view s(buf, size_t(r.ptr - buf));
        Code(code);
        data.append(s);
        if (s.find_first_of(".e") == std::string_view::npos)
            data.append(".0");
        data.push_back('\n');
    }
    // Upper-case hexadecimal, as "%llX".
    void Handle(int code, uint64_t handle)
    {
        char buf[24];
        char* end = std::to_chars(buf, buf + sizeof buf, handle, 16).ptr;
        for (char* c = buf; c != end; ++c)
            if (*c >= 'a')
                *c = char(*c - 'a' + 'A');
        Ascii(code, std::string_view(buf, size_t(end - buf)));
    }
    void Point(int code, double x, double y)
    {
        Real(code, x);
        Real(code + 10, y);
    }
    void Point(int code, const tagDXFPOINT3& p)
    {
        Real(code, p.x);
        Real(code + 10, p.y);
        Real(code + 20, p.z);
    }

private:
    bool failed_ = false;

    // Caret pairs keep every value on one line; the rest goes out in code
    // page 932 (the database holds only characters that have a form there).
    void AppendText(const std::u16string& value)
    {
        bool ascii = true, plain = true;
        for (char16_t c : value) {
            ascii = ascii && c < 0x80;
            plain = plain && c >= 0x20 && c != u'^';
        }
        std::u16string careted;
        if (!plain) {
            careted.reserve(value.size() + 8);
            for (char16_t c : value) {
                if (c < 0x20 || c == u'^') {
                    careted.push_back(u'^');
                    careted.push_back(c == u'^' ? u' ' : char16_t(c + 64));
                } else {
                    careted.push_back(c);
                }
            }
        }
        const std::u16string& text = plain ? value : careted;
        if (ascii) {
            for (char16_t c : text)
                data.push_back(char(c));
            return;
        }
        std::string bytes;
        (void)utf16ToCp932(text, bytes,
                           Unconvertible::Replace); // escaped before: nothing to replace
        data.append(bytes);
    }
};

// The header's opening, the same in both versions but for the version:
// the version and the code page the texts are written in.
inline void OpenHeader(DxfOut& out, std::string_view version)
{
    out.Ascii(0, "SECTION");
    out.Ascii(2, "HEADER");
    out.Ascii(9, "$ACADVER");
    out.Ascii(1, version);
    out.Ascii(9, "$DWGCODEPAGE");
    out.Ascii(3, "ANSI_932");
}

// The fields of the one viewport every file holds, "*ACTIVE", the same in
// both versions: an A4 sheet's view.
inline void WriteActiveViewport(DxfOut& out)
{
    out.Ascii(2, "*ACTIVE");
    out.Integer(70, 0);
    out.Point(10, 0, 0);
    out.Point(11, 1, 1);
    out.Point(12, 210, 148.5);
    out.Point(13, 0, 0);
    out.Point(14, 10, 10);
    out.Point(15, 10, 10);
    out.Point(16, {0, 0, 1});
    out.Point(17, {0, 0, 0});
    for (const auto& [code, value] : {std::pair{40, 297.0},
                                      {41, 1.414},
                                      {42, 50.0},
                                      {43, 0.0},
                                      {44, 0.0},
                                      {50, 0.0},
                                      {51, 0.0}})
        out.Real(code, value);
    for (const auto& [code, value] :
         {std::pair{71, 0}, {72, 100}, {73, 1}, {74, 3}, {75, 0}, {76, 0}, {77, 0}, {78, 0}})
        out.Integer(code, value);
}

inline std::u16string Or(const std::u16string& value, const char16_t* fallback)
{
    return value.empty() ? std::u16string(fallback) : value;
}

// The table records' fields after their head (R2000: handle, owner and
// subclass markers; R12: the type alone), one writer for both versions.
// `r12` leaves out or replaces what an R12 file has no code or no entry
// for.

inline void WriteLineTypeFields(DxfOut& out, const tagDXFLTYPE& lt, bool r12)
{
    out.Text(2, lt.name);
    out.Integer(70, lt.flags & 0x40);
    out.Text(3, lt.description);
    out.Integer(72, 65);
    out.Integer(73, static_cast<long long>(lt.dashes.size()));
    double length = lt.patternLength;
    if (length == 0)
        for (double d : lt.dashes)
            length += std::fabs(d);
    out.Real(40, length);
    for (double d : lt.dashes) {
        out.Real(49, d);
        if (!r12)
            out.Integer(74, 0); // no shape or text in the dash
    }
}

inline void WriteLayerFields(DxfOut& out, const tagDXFLAYER& layer, bool r12)
{
    out.Text(2, layer.name);
    out.Integer(70, layer.flags & (1 | 2 | 4 | 64));
    // A layer colour is 1..255, negative when the layer is off.
    int colour = layer.colour;
    if (colour == 0 || colour > 255 || colour < -255)
        colour = 7;
    out.Integer(62, colour);
    std::u16string lineType = Or(layer.lineType, u"CONTINUOUS");
    // BYBLOCK and BYLAYER are no entries of an R12 line-type table.
    if (r12 && (SameDxfName(lineType, u"BYBLOCK") || SameDxfName(lineType, u"BYLAYER")))
        lineType = u"CONTINUOUS";
    out.Text(6, lineType);
    if (!r12)
        out.Integer(370, -3); // line weight by default
}

inline void WriteTextStyleFields(DxfOut& out, const tagDXFSTYLE& s, bool r12)
{
    out.Text(2, s.name);
    out.Integer(70, s.flags & (1 | 4 | 64));
    out.Real(40, s.fixedHeight);
    out.Real(41, s.widthFactor > 0 ? s.widthFactor : 1.0);
    out.Real(50, s.obliqueAngle);
    out.Integer(71, s.generationFlags & (2 | 4));
    out.Real(42, s.lastHeight > 0 ? s.lastHeight : 2.5);
    // A TrueType face has no place in R12: its file stands, else txt.
    const bool face = !r12 && !s.trueTypeFace.empty();
    out.Text(3, s.fontFile.empty() && !face ? u"txt" : s.fontFile);
    out.Text(4, s.bigFontFile);
    if (face) {
        out.Ascii(1001, "ACAD");
        out.Text(1000, s.trueTypeFace);
        out.Integer(1071, s.fontFlags);
    }
}

// A dimension style's names, before the numbers (R12 puts its terminator
// blocks between them).
inline void WriteDimStyleNames(DxfOut& out, const tagDXFDIMSTYLE& d)
{
    out.Text(2, d.name);
    out.Integer(70, 0);
    out.Text(3, d.DIMPOST);
    out.Text(4, d.DIMAPOST);
}

// A dimension style's reals, then its integers, in the order both versions
// write them; R12 has no codes for those marked `later`.
inline void WriteDimStyleNumbers(DxfOut& out, const tagDXFDIMSTYLE& d, bool r12)
{
    using D = tagDXFDIMSTYLE;
    static constexpr struct {
        int code;
        double D::*field;
        bool later = false;
    } kReals[] = {{40, &D::DIMSCALE}, {41, &D::DIMASZ},   {42, &D::DIMEXO},
                  {43, &D::DIMDLI},   {44, &D::DIMEXE},   {45, &D::DIMRND},
                  {46, &D::DIMDLE},   {47, &D::DIMTP},    {48, &D::DIMTM},
                  {140, &D::DIMTXT},  {141, &D::DIMCEN},  {142, &D::DIMTSZ},
                  {143, &D::DIMALTF}, {144, &D::DIMLFAC}, {145, &D::DIMTVP},
                  {146, &D::DIMTFAC}, {147, &D::DIMGAP},  {148, &D::DIMALTRND, true}};
    static constexpr struct {
        int code;
        int32_t D::*field;
        bool later = false;
    } kIntegers[] = {
        {71, &D::DIMTOL},          {72, &D::DIMLIM},          {73, &D::DIMTIH},
        {74, &D::DIMTOH},          {75, &D::DIMSE1},          {76, &D::DIMSE2},
        {77, &D::DIMTAD},          {78, &D::DIMZIN},          {79, &D::DIMAZIN, true},
        {170, &D::DIMALT},         {171, &D::DIMALTD},        {172, &D::DIMTOFL},
        {173, &D::DIMSAH},         {174, &D::DIMTIX},         {175, &D::DIMSOXD},
        {176, &D::DIMCLRD},        {177, &D::DIMCLRE},        {178, &D::DIMCLRT},
        {179, &D::DIMADEC, true},  {270, &D::DIMUNIT, true},  {271, &D::DIMDEC, true},
        {272, &D::DIMTDEC, true},  {273, &D::DIMALTU, true},  {274, &D::DIMALTTD, true},
        {275, &D::DIMAUNIT, true}, {276, &D::DIMFRAC, true},  {277, &D::DIMLUNIT, true},
        {278, &D::DIMDSEP, true},  {279, &D::DIMTMOVE, true}, {280, &D::DIMJUST, true},
        {281, &D::DIMSD1, true},   {282, &D::DIMSD2, true},   {283, &D::DIMTOLJ, true},
        {284, &D::DIMTZIN, true},  {285, &D::DIMALTZ, true},  {286, &D::DIMALTTZ, true},
        {287, &D::DIMFIT, true},   {288, &D::DIMUPT, true},   {289, &D::DIMATFIT, true}};
    for (const auto& r : kReals)
        if (!r12 || !r.later)
            out.Real(r.code, d.*r.field);
    for (const auto& i : kIntegers)
        if (!r12 || !i.later)
            out.Integer(i.code, d.*i.field);
}

// The entities both versions write alike after their head and layer, by
// their DXF type; R2000 marks their subclasses, which `r12` leaves out.
template <class R>
inline constexpr const char* kAlikeType = nullptr;
template <>
inline constexpr const char* kAlikeType<tagDXFLINE> = "LINE";
template <>
inline constexpr const char* kAlikeType<tagDXFCIRCLE> = "CIRCLE";
template <>
inline constexpr const char* kAlikeType<tagDXFARC> = "ARC";
template <>
inline constexpr const char* kAlikeType<tagDXFINSERT> = "INSERT";
template <>
inline constexpr const char* kAlikeType<tagDXFSOLID> = "SOLID";

inline void Subclass(DxfOut& out, bool r12, std::string_view marker)
{
    if (!r12)
        out.Ascii(100, marker);
}
inline void WriteEntityFields(DxfOut& out, const tagDXFLINE& r, bool r12)
{
    Subclass(out, r12, "AcDbLine");
    out.Point(10, r.start);
    out.Point(11, r.end);
}
// An arc is a circle with its angles after it.
inline void WriteCircleFields(DxfOut& out, const tagDXFPOINT3& centre, double radius, bool r12)
{
    Subclass(out, r12, "AcDbCircle");
    out.Point(10, centre);
    out.Real(40, radius);
}
inline void WriteEntityFields(DxfOut& out, const tagDXFCIRCLE& r, bool r12)
{
    WriteCircleFields(out, r.centre, r.radius, r12);
}
inline void WriteEntityFields(DxfOut& out, const tagDXFARC& r, bool r12)
{
    WriteCircleFields(out, r.centre, r.radius, r12);
    Subclass(out, r12, "AcDbArc");
    out.Real(50, r.startAngle);
    out.Real(51, r.endAngle);
}
inline void WriteEntityFields(DxfOut& out, const tagDXFINSERT& r, bool r12)
{
    Subclass(out, r12, "AcDbBlockReference");
    out.Text(2, r.blockName);
    out.Point(10, r.insertion);
    out.Real(41, r.scale.x);
    out.Real(42, r.scale.y);
    out.Real(43, r.scale.z);
    out.Real(50, r.rotation);
}
inline void WriteEntityFields(DxfOut& out, const tagDXFSOLID& r, bool r12)
{
    Subclass(out, r12, "AcDbTrace");
    for (int i = 0; i < 4; ++i)
        out.Point(10 + i, r.corners[size_t(i)]);
}

// The layer, line type and colour every entity carries after its head.
inline void WriteEntityLayer(DxfOut& out, const tagDXFENTITY& e)
{
    out.Text(8, Or(e.layer, u"0"));
    if (!e.lineType.empty() && !SameDxfName(e.lineType, u"BYLAYER"))
        out.Text(6, e.lineType);
    // Anything but a colour index (as -1, "no colour") draws by layer.
    if (e.colour >= 0 && e.colour <= 255)
        out.Integer(62, e.colour);
}

// Finds a name in a table the way DXF compares names.
template <class Record, class Name>
const Record* FindNamed(const std::vector<Record>& table, const std::u16string& name, Name key)
{
    for (const Record& r : table)
        if (SameDxfName(key(r), name))
            return &r;
    return nullptr;
}

// ---------------------------------------------------------------- tables

struct Tables {
    std::vector<tagDXFLTYPE> lineTypes;
    std::vector<tagDXFLAYER> layers;
    std::vector<tagDXFSTYLE> textStyles;
    std::vector<tagDXFDIMSTYLE> dimStyles;
};

class Completion {
public:
    explicit Completion(const DxfDatabase& db) : Completion(db, [](const auto&) {}) {}
    // Also calls `each` with every entity, blocks first: the one walk over
    // them before the file is written.
    template <class Each>
    Completion(const DxfDatabase& db, Each&& each)
    {
        t.lineTypes = db.lineTypes;
        t.layers = db.layers;
        for (const DxfTextStyleEntry& e : db.textStyles)
            t.textStyles.push_back(e.record);
        t.dimStyles = db.dimStyles;
        for (const tagDXFLAYER& l : db.layers)
            LineType(l.lineType);
        for (const tagDXFDIMSTYLE& d : db.dimStyles)
            TextStyle(d.DIMTXSTY);
        auto visit = [&](const auto& r) {
            Entity(r);
            each(r);
        };
        for (const DxfBlockEntry& b : db.blocks) {
            Layer(b.record.layer);
            b.entities.ForEach(visit);
        }
        db.modelSpace.ForEach(visit);
    }
    Tables t;

private:
    void LineType(const std::u16string& name)
    {
        if (name.empty() || FindNamed(t.lineTypes, name, [](auto& r) { return r.name; }))
            return;
        tagDXFLTYPE lt;
        SetLineType(lt, name, u"", 0);
        t.lineTypes.push_back(lt);
    }
    void Layer(const std::u16string& name)
    {
        if (name.empty() || FindNamed(t.layers, name, [](auto& r) { return r.name; }))
            return;
        tagDXFLAYER layer;
        layer.name = name;
        layer.lineType = u"CONTINUOUS";
        t.layers.push_back(layer);
    }
    void TextStyle(const std::u16string& name)
    {
        if (name.empty() || FindNamed(t.textStyles, name, [](auto& r) { return r.name; }))
            return;
        tagDXFSTYLE style = t.textStyles.front();
        style.name = name;
        t.textStyles.push_back(style);
    }
    void DimStyle(const std::u16string& name)
    {
        if (name.empty() || FindNamed(t.dimStyles, name, [](auto& r) { return r.name; }))
            return;
        tagDXFDIMSTYLE style = t.dimStyles.front();
        style.name = name;
        t.dimStyles.push_back(style);
    }
    void Header(const tagDXFENTITY& e)
    {
        Layer(e.layer);
        LineType(e.lineType);
    }
    template <class R>
    void Entity(const R& r)
    {
        if constexpr (std::is_same_v<R, DxfHeavyPolyline> || std::is_same_v<R, DxfLightPolyline>) {
            Header(r.record);
            for (const tagDXFVERTEX& v : r.record.vertices)
                Layer(v.layer);
        } else {
            Header(r);
        }
        if constexpr (std::is_same_v<R, tagDXFMTEXT>)
            TextStyle(r.styleName);
        if constexpr (std::is_same_v<R, tagDXFDIMENSION>)
            DimStyle(r.styleName);
    }
};

// Writes one header variable in the form DXF gives it; `r12` leaves out
// what an R12 file has no variable for.
void WriteVariable(DxfOut& out, const DxfHeaderVariable& v, bool r12 = false);

} // namespace dxfw
