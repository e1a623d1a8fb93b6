// DXF reader: an ASCII DXF file parsed once into a database that hands out
// the header, the layer, line-type and text-style tables and the model-space
// entities as the records of dxf_records.h.
//
//   DxfInputDatabase::Read   reads a file (false and error() when it cannot)
//   DxfInputDatabase::Parse  the same from bytes in memory
//   header, layers, FindLayer, FindLineType, FindStyle
//   EntityCount, EntityKind  the model-space entities in file order
//   Get(i, record)           one entity as its record; false for another kind
//   DxfEllipseAngle, DxfEllipseParameter  an ellipse's parameter and angle
//   DxfUnitName              the name of a $INSUNITS unit
//
// Method. A first pass walks the (group code, value) pairs once: it checks
// every code and every numeric value, reads the header variables and the
// three tables into records and notes, for each model-space entity, its
// kind and the byte range of its pairs in the file (a heavy POLYLINE keeps
// its VERTEX entities up to SEQEND, an INSERT its ATTRIBs). The entity
// records are filled from that range when asked, so the database holds the
// file's bytes and 12 bytes per entity, nothing else that grows with it.
//
// Versions. R12 (no handles, subclass markers or AcDbEntity) to R2018 read
// alike: codes 5, 100, 102 groups, 330 and 360 are passed over. Entities
// whose paper-space flag (67) is set and everything in BLOCKS are not
// model space and are not listed. LWPOLYLINE is listed as a POLYLINE.
//
// Ellipses. The record's start and end are the angles of the arc's end
// points from the major axis (radians, counter-clockwise), what the input
// draws them by; the file's parameters are converted (DxfEllipseAngle).
//
// Texts. Files before AC1021 hold text in the code page of $DWGCODEPAGE
// (ANSI_874, ANSI_932 … ANSI_950, ANSI_1250 … ANSI_1258, ANSI_1361, the
// DOS pages, MACINTOSH, BIG5, GB2312, KSC5601, JOHAB and ISO8859-1 … 9; any
// other as Windows-1252), later ones UTF-8. Bytes that do not decode in
// their page (one it leaves undefined) or as UTF-8, and
// the texts of a file that names no page and are no UTF-8, are read as
// Windows-1252: nothing is dropped. Caret pairs ("^J", "^ ") are undone
// and then DecodeDxfEscapes undoes "\U+XXXX" and "\M+nXXXX" (a sequence cut
// short by the end of the text stays as it is). Multi-line text keeps its
// formatting codes.
//
// Tables. Names compare without regard to case, as in DXF, and are indexed
// once read: a name finds the first record bearing it. A layer record's
// flags are 1 for frozen and 2 for off, so nonzero only for a layer that is
// not displayed; its colour is the DXF colour without the sign that marks
// off. Text styles take their TrueType face from the "ACAD" extended data.
// Layer names come in table order, every one of them: the document holds
// kDxfDocumentLayers layers, so a caller mapping a name's position to a
// document layer treats positions from kDxfDocumentLayers on as not found.
//
// Limits. Files above kDxfFileSizeLimit bytes are refused before reading.
// No count field of the file sizes anything: arrays grow by the values that
// are present, so memory stays within a small multiple of the file's size
// (the bytes, 12 bytes per entity, and the one record being filled).
//
// Refused with a clear error: a DWG file, a binary DXF, a file that is not
// DXF, a line that should be a group code and is not, a numeric value that
// is no number, a section left open.
#pragma once

#include "exchange/dxf/dxf_records.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

class DxfInputCursor;
struct DxfInputPair;
template <class R>
struct DxfField;

inline constexpr uint64_t kDxfFileSizeLimit = uint64_t(1) << 30;
inline constexpr size_t kDxfDocumentLayers = 255;

// The header variables the input uses.
struct tagDXFHEADER {
    tagDXFPOINT3 extentMin;  // $EXTMIN
    tagDXFPOINT3 extentMax;  // $EXTMAX
    tagDXFPOINT2 basePoint;  // $INSBASE
    std::u16string version;  // $ACADVER, e.g. "AC1015"
    std::u16string codePage; // $DWGCODEPAGE as written, e.g. "ANSI_932"
    int32_t units = 0;       // $INSUNITS: 0 none given, 1 inches, 4 millimetres …
};

// Entity kinds as the input numbers them; every other entity is kDxfOther.
enum DxfEntityKind : int32_t {
    kDxfOther = 0,
    kDxfLine = 1,
    kDxfPolyline = 2,
    kDxfArc = 5,
    kDxfCircle = 6,
    kDxfText = 7,
    kDxfSolid = 10,
    kDxfDimension = 14,
    kDxfEllipse = 24,
    kDxfSpline = 25,
    kDxfMtext = 26,
};

class DxfInputDatabase {
public:
    bool Read(const std::filesystem::path& path);
    bool Parse(std::string bytes);
    // Why the last read failed: a line number and what was wrong there.
    const std::string& error() const { return error_; }

    const tagDXFHEADER& header() const { return header_; }
    const std::vector<tagDXFLAYER>& layers() const { return layers_; }
    const tagDXFLAYER* FindLayer(std::u16string_view name) const;
    const tagDXFLTYPE* FindLineType(std::u16string_view name) const;
    const tagDXFSTYLE* FindStyle(std::u16string_view name) const;

    size_t EntityCount() const { return entities_.size(); }
    // kDxfOther for an index out of range.
    int32_t EntityKind(size_t index) const;
    // The entity's type as the file names it ("LINE", "HATCH", ...); empty
    // out of range. Past 255 distinct unknown names, the later ones read "?".
    std::string_view EntityName(size_t index) const;

    // The entity at `index` into `record` (reset first); false when it is
    // of another kind or out of range. A POLYLINE is either form.
    bool Get(size_t index, tagDXFLINE& record) const;
    bool Get(size_t index, tagDXFARC& record) const;
    bool Get(size_t index, tagDXFCIRCLE& record) const;
    bool Get(size_t index, tagDXFTEXT& record) const;
    bool Get(size_t index, tagDXFMTEXT& record) const;
    bool Get(size_t index, tagDXFPOLYLINE& record) const;
    bool Get(size_t index, tagDXFSOLID& record) const;
    bool Get(size_t index, tagDXFELLIPSE& record) const;
    bool Get(size_t index, tagDXFSPLINE& record) const;

    enum class Encoding : uint8_t { CodePage, Utf8 };

    struct Entity {
        uint32_t begin; // first pair after the "0 <type>" pair
        uint32_t end;   // the "0" line that follows the entity
        int16_t kind;
        uint8_t lightweight;   // LWPOLYLINE
        uint8_t otherName = 0; // 1 + index in otherNames_ of a kDxfOther entity
    };

private:
    void Clear();
    std::u16string Decode(std::string_view value) const;
    const Entity* At(size_t index, int32_t kind) const;

    // Entity records (dxf_reader.cpp): the entity at `index` when it is of
    // `kind`, with `r` reset to a fresh record; the pairs of one entity
    // record up to the next code 0, its header codes first, then `fields`
    // and `own` (DxfReadRecord); and both of these for a whole entity.
    template <class Record>
    using Fields = std::type_identity_t<std::span<const DxfField<Record>>>;
    template <class Record>
    const Entity* Open(size_t index, int32_t kind, Record& r) const;
    template <class Record, class Own>
    bool ReadEntity(DxfInputCursor& pairs, DxfInputPair& pair, Record& r, Fields<Record> fields,
                    Own&& own) const;
    template <class Record, class Own>
    bool Fill(size_t index, int32_t kind, Record& r, Fields<Record> fields, Own&& own) const;

    std::string bytes_;
    std::string error_;
    tagDXFHEADER header_;
    std::vector<tagDXFLAYER> layers_;
    std::vector<tagDXFLTYPE> lineTypes_;
    std::vector<tagDXFSTYLE> styles_;
    // Upper-cased names to the first record of each: a lookup per entity
    // stays short however long the table.
    std::unordered_map<std::u16string, size_t> layerIndex_, lineTypeIndex_, styleIndex_;
    std::vector<Entity> entities_;
    // The type names of the entities listed as kDxfOther, each once.
    std::vector<std::string> otherNames_;
    Encoding encoding_ = Encoding::CodePage;
    int codePage_ = 1252;

    friend class DxfInputParser;
};

static_assert(sizeof(DxfInputDatabase::Entity) == 12);

// An ellipse's parameter t (the point (a cos t, b sin t), b = ratio * a)
// as the angle of that point from the major axis, and back; both in
// radians, in the same turn as what they are given.
double DxfEllipseAngle(double parameter, double ratio);
double DxfEllipseParameter(double angle, double ratio);

// The name of a $INSUNITS code (1 "インチ" … 20 "パーセク", 21 US survey
// feet); the code itself as digits for one DXF does not name, and empty
// for 0, which names no unit.
std::u16string DxfUnitName(int32_t units);
