// The packed form of the entity records: one list of fields per record,
// every field in declaration order, walked alike by the packer and the
// unpacker so that the two cannot disagree.
#include "exchange/dxfout/dxf_packed_records.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <variant>

namespace {

// Packing passes a const record and unpacking a mutable one; without the const removed, the type
// comparisons in Fields would fail for one of them.
template <class T>
using Plain = std::remove_const_t<T>;

// The fields of a record (const for packing, not for unpacking), in the
// order they are declared; base classes first.
template <class R, class F>
void Fields(R& r, F& f)
{
    using T = Plain<R>;
    // The order of the calls is the byte format itself, as no field names or tags are stored.
    // Moving, adding or dropping a line changes packer and unpacker together, but bytes packed
    // before the change no longer read back.
    if constexpr (std::is_base_of_v<tagDXFENTITY, T>) {
        f(r.reserved);
        f(r.colour);
        f(r.layer);
        f(r.lineType);
        f(r.styleCode);
        f(r.reserved2);
    }
    // Unused fields are packed as well, so that a record comes back whole.
    if constexpr (std::is_base_of_v<tagDXFENTITYTAIL, T>) {
        f(r.unused1);
        f(r.unused2);
        f(r.unusedOne);
    }
    // These tests compare the exact type, so a record derived from a listed one does not inherit
    // its list and needs a branch of its own.
    if constexpr (std::is_same_v<T, tagDXFPOINT3>) {
        f(r.x);
        f(r.y);
        f(r.z);
    } else if constexpr (std::is_same_v<T, tagDXFPOINT2>) {
        f(r.x);
        f(r.y);
    } else if constexpr (std::is_same_v<T, tagDXFLINE>) {
        f(r.unused3);
        // A member that is itself a record returns to Fields through the last branch of the packer
        // or unpacker, so its fields are laid out in place, without a marker.
        f(r.start);
        f(r.end);
    } else if constexpr (std::is_same_v<T, tagDXFARC>) {
        f(r.unused3);
        f(r.centre);
        f(r.radius);
        f(r.startAngle);
        f(r.endAngle);
    } else if constexpr (std::is_same_v<T, tagDXFCIRCLE>) {
        f(r.unused3);
        f(r.centre);
        f(r.radius);
    } else if constexpr (std::is_same_v<T, tagDXFMTEXT>) {
        f(r.insertion);
        f(r.height);
        f(r.unused1);
        f(r.contents);
        f(r.styleName);
        f(r.attachment);
        f(r.directionX);
        f(r.directionY);
        f(r.unused2);
        f(r.unusedFive);
        f(r.unused3);
        f(r.rotation);
        f(r.unused4);
        f(r.columnWidth);
    } else if constexpr (std::is_same_v<T, tagDXFVERTEX>) {
        f(r.position);
        f(r.bulge);
        f(r.unused3);
    } else if constexpr (std::is_same_v<T, tagDXFPOLYLINE>) {
        f(r.verticesFollow);
        f(r.reference);
        f(r.flags);
        f(r.startWidth);
        f(r.endWidth);
        f(r.unused3);
        f(r.unused4);
        f(r.vertices);
    } else if constexpr (std::is_same_v<T, tagDXFSOLID>) {
        f(r.corners);
    } else if constexpr (std::is_same_v<T, tagDXFELLIPSE>) {
        f(r.centre);
        f(r.majorAxis);
        f(r.ratio);
        f(r.startParameter);
        f(r.endParameter);
    } else if constexpr (std::is_same_v<T, tagDXFSPLINE>) {
        f(r.flags);
        f(r.degree);
        f(r.knotTolerance);
        f(r.controlTolerance);
        f(r.fitTolerance);
        f(r.knots);
        f(r.controlPoints);
        f(r.fitPoints);
        f(r.startTangentX);
        f(r.startTangentY);
        f(r.endTangentX);
        f(r.endTangentY);
        f(r.weights);
    } else if constexpr (std::is_same_v<T, tagDXFLINEEDGE>) {
        f(r.x1);
        f(r.y1);
        f(r.x2);
        f(r.y2);
    } else if constexpr (std::is_same_v<T, tagDXFARCEDGE>) {
        f(r.centreX);
        f(r.centreY);
        f(r.radius);
        f(r.startAngle);
        f(r.endAngle);
        f(r.counterClockwise);
    } else if constexpr (std::is_same_v<T, tagDXFELLIPSEEDGE>) {
        f(r.centreX);
        f(r.centreY);
        f(r.majorX);
        f(r.majorY);
        f(r.ratio);
        f(r.startAngle);
        f(r.endAngle);
        f(r.counterClockwise);
    } else if constexpr (std::is_same_v<T, tagDXFSPLINEEDGE>) {
        f(r.degree);
        f(r.knots);
        f(r.controlPoints);
        f(r.weights);
    } else if constexpr (std::is_same_v<T, tagDXFPOLYEDGE>) {
        f(r.points);
    } else if constexpr (std::is_same_v<T, tagDXFHATCHLOOP>) {
        f(r.edges);
        f(r.flags);
    } else if constexpr (std::is_same_v<T, tagDXFPATTERNLINE>) {
        f(r.angle);
        f(r.baseX);
        f(r.baseY);
        f(r.offsetX);
        f(r.offsetY);
        f(r.dashes);
    } else if constexpr (std::is_same_v<T, tagDXFHATCH>) {
        f(r.patternName);
        f(r.solid);
        f(r.loops);
        f(r.patternType);
        f(r.patternAngle);
        f(r.patternScale);
        f(r.patternDouble);
        f(r.patternLines);
    } else if constexpr (std::is_same_v<T, tagDXFINSERT>) {
        f(r.blockName);
        f(r.unused3);
        f(r.insertion);
        f(r.scale);
        f(r.rotation);
        f(r.unused4);
        f(r.text1);
        f(r.unused5);
        f(r.text2);
    } else if constexpr (std::is_same_v<T, tagDXFIMAGE>) {
        f(r.filePath);
        f(r.insertion);
        f(r.u);
        f(r.v);
        f(r.pixelsWide);
        f(r.pixelsHigh);
        f(r.displayFlags);
        f(r.brightness);
        f(r.contrast);
        f(r.fade);
        f(r.clipping);
        f(r.clipVertices);
    } else if constexpr (std::is_same_v<T, tagDXFDIMENSION>) {
        f(r.blockName);
        f(r.definition);
        f(r.textMiddle);
        f(r.insertion);
        f(r.type);
        f(r.measurement);
        f(r.textOverride);
        f(r.extensionLineAngle);
        f(r.textRotation);
        f(r.styleName);
        f(r.extension1);
        f(r.extension2);
        f(r.definition2);
        f(r.arcPoint);
        f(r.rotation);
        f(r.hasTextOverride);
        f(r.unused3);
        f(r.unused4);
        f(r.texts);
        f(r.reals1);
        f(r.unused5);
        f(r.integers1);
        f(r.reals2);
        f(r.integers2);
        f(r.text8);
        f(r.integer3);
    } else {
        // T is never void, so this stops the build for a type that reaches Fields without a
        // branch. The condition depends on T, so it is only evaluated when such a type is really
        // used.
        static_assert(std::is_same_v<T, void>, "a record without its list of fields");
    }
}

// A real's first byte: what follows it.
enum : uint8_t { kZero, kOne, kFloat, kDouble };

// These traits are false in general and true for the one container they name; the packer and
// unpacker use them to choose the layout at compile time.
template <class T>
inline constexpr bool kIsVector = false;
template <class T>
inline constexpr bool kIsVector<std::vector<T>> = true;
template <class T>
inline constexpr bool kIsArray = false;
template <class T, size_t N>
inline constexpr bool kIsArray<std::array<T, N>> = true;
template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
template <class T>
inline constexpr bool kIsVariant = false;
template <class... T>
inline constexpr bool kIsVariant<std::variant<T...>> = true;

// Appends to the caller's string and never clears it, so several records can follow one another in
// it. The string must outlive the packer, which only holds a reference.
class Packer {
public:
    explicit Packer(std::string& out) : out_(out) {}

    // Seven bits to a byte, the lowest first, with the top bit set while more follow: 300 becomes
    // AC 02. Zero still takes one byte, and the largest 64-bit value takes ten.
    void Number(uint64_t v)
    {
        while (v >= 0x80) {
            out_.push_back(static_cast<char>(v | 0x80));
            v >>= 7;
        }
        out_.push_back(static_cast<char>(v));
    }

    // Chooses by the exact type. A field of another arithmetic type, such as bool or float, would
    // fall through to Fields and fail its static_assert, so it needs a branch here and in the
    // unpacker.
    template <class T>
    void operator()(const T& v)
    {
        if constexpr (std::is_same_v<T, uint8_t>) {
            out_.push_back(static_cast<char>(v));
        } else if constexpr (std::is_same_v<T, int32_t>) {
            // Zigzag: small magnitudes of either sign take one byte.
            const uint32_t u = static_cast<uint32_t>(v);
            // -1 becomes 1 and 1 becomes 2, so -64 to 63 fit one byte and 64, stored as 128, takes
            // two. The shift is done unsigned so that no sign bit can overflow.
            Number((u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u));
        } else if constexpr (std::is_same_v<T, uint64_t>) {
            Number(v);
        } else if constexpr (std::is_same_v<T, double>) {
            Real(v);
        } else if constexpr (std::is_same_v<T, std::u16string>) {
            Text(v);
        } else if constexpr (kIsVector<T>) {
            // The count goes first, since the unpacker must size the vector before it reads the
            // elements.
            Number(v.size());
            for (const auto& e : v)
                (*this)(e);
        } else if constexpr (kIsArray<T>) {
            // No count is stored: the length is part of the type and both sides know it.
            for (const auto& e : v)
                (*this)(e);
        } else if constexpr (kIsOptional<T>) {
            // One byte says whether a value follows.
            out_.push_back(v ? 1 : 0);
            if (v)
                (*this)(*v);
        } else if constexpr (kIsVariant<T>) {
            // The index must come before the value, because the unpacker needs it to know which
            // type to read. Reordering the variant's alternatives therefore changes the format,
            // and one byte limits them to 256.
            out_.push_back(static_cast<char>(v.index()));
            std::visit([this](const auto& alternative) { (*this)(alternative); }, v);
        } else {
            Fields(v, *this);
        }
    }

private:
    // Picks the shortest form that gives back the same bits: one byte for 0 and 1, five for a
    // value a float holds exactly, such as 0.5, and nine for others, such as 0.1.
    void Real(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        // Tests the bits and not the value, because -0.0 equals 0 and would lose its sign; it goes
        // on to the float form, which keeps it.
        if (bits == 0) {
            out_.push_back(kZero);
        } else if (v == 1.0) {
            out_.push_back(kOne);
        } else if (std::fabs(v) <= std::numeric_limits<float>::max() &&
                   static_cast<double>(static_cast<float>(v)) == v) {
            // The range test comes before the conversion, as converting a double beyond the float
            // range is undefined. Infinities and NaN fail that test and are stored as doubles.
            const float f = static_cast<float>(v);
            // Equal as doubles and not zero: the same bits.
            out_.push_back(kFloat);
            // Reals are copied in the machine's own byte order, so they must be read on a machine
            // with the same one.
            out_.append(reinterpret_cast<const char*>(&f), sizeof f);
        } else {
            out_.push_back(kDouble);
            out_.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
    }
    // Length times two, plus one when the code units take two bytes each.
    void Text(const std::u16string& s)
    {
        // The OR of all code units stays below 0x100 exactly when each one does, so a single
        // comparison after the loop decides the width.
        char16_t all = 0;
        for (char16_t c : s)
            all |= c;
        const bool narrow = all < 0x100;
        // "AB" gives 4 and two bytes; a single U+03B1 gives 3 and the bytes B1 03; an empty string
        // is just the byte 0.
        Number(uint64_t(s.size()) * 2 + (narrow ? 0 : 1));
        const size_t at = out_.size();
        out_.resize(at + s.size() * (narrow ? 1 : 2));
        // Taken after the resize, which may move the string's buffer.
        char* p = out_.data() + at;
        // Apart, each loop is a plain copy the compiler can widen.
        if (narrow)
            for (char16_t c : s)
                *p++ = static_cast<char>(c);
        else
            for (char16_t c : s) {
                *p++ = static_cast<char>(c & 0xFF);
                *p++ = static_cast<char>(c >> 8);
            }
    }

    std::string& out_;
};

// Reads into an existing record and overwrites its fields, reusing strings, vectors and optionals
// it already holds. The bytes do not say which record they hold, so the caller must ask for the
// type that was packed.
class Unpacker {
public:
    explicit Unpacker(DxfPackReader& in) : in_(in) {}

    template <class T>
    void operator()(T& v)
    {
        if constexpr (std::is_same_v<T, uint8_t>) {
            v = in_.Byte();
        } else if constexpr (std::is_same_v<T, int32_t>) {
            const uint32_t u = static_cast<uint32_t>(in_.Number());
            // Undoes the zigzag: the low bit becomes a mask of all zeros or all ones, so 1 gives 0
            // ^ 0xFFFFFFFF = -1 and 2 gives 1.
            v = static_cast<int32_t>((u >> 1) ^ (0u - (u & 1)));
        } else if constexpr (std::is_same_v<T, uint64_t>) {
            v = in_.Number();
        } else if constexpr (std::is_same_v<T, double>) {
            v = Real();
        } else if constexpr (std::is_same_v<T, std::u16string>) {
            Text(v);
        } else if constexpr (kIsVector<T>) {
            // Elements already present are kept and then overwritten, which is why Fields must
            // list every field: one left out would keep its value from the earlier record.
            v.resize(static_cast<size_t>(in_.Number()));
            for (auto& e : v)
                (*this)(e);
        } else if constexpr (kIsArray<T>) {
            for (auto& e : v)
                (*this)(e);
        } else if constexpr (kIsOptional<T>) {
            if (in_.Byte()) {
                // An existing value is read into rather than rebuilt, which keeps its storage.
                if (!v)
                    v.emplace();
                (*this)(*v);
            } else {
                // Without this, a value from the record's earlier use would remain.
                v.reset();
            }
        } else if constexpr (kIsVariant<T>) {
            Alternative(v, in_.Byte(), std::make_index_sequence<std::variant_size_v<T>>{});
        } else {
            Fields(v, *this);
        }
    }

private:
    template <class V, size_t... I>
    void Alternative(V& v, size_t index, std::index_sequence<I...>)
    {
        (void)((index == I ? ((v.index() == I ? void() : void(v.template emplace<I>())),
                              (*this)(std::get<I>(v)), true)
                           : false) ||
               ...);
    }
    double Real()
    {
        switch (in_.Byte()) {
        case kZero: return 0.0;
        case kOne: return 1.0;
        case kFloat: {
            float f;
            // Copied bytewise because a real can start at any offset in the packed bytes, not only
            // at an aligned one.
            std::memcpy(&f, in_.Take(sizeof f), sizeof f);
            return f;
        }
        default: {
            double d;
            std::memcpy(&d, in_.Take(sizeof d), sizeof d);
            return d;
        }
        }
    }
    void Text(std::u16string& s)
    {
        const uint64_t head = in_.Number();
        const bool wide = head & 1;
        const size_t n = static_cast<size_t>(head / 2);
        // Unsigned, so that a byte from 0x80 up widens to itself: E9 must give 0x00E9, where a
        // signed char would give 0xFFE9.
        const auto* p = reinterpret_cast<const unsigned char*>(in_.Take(wide ? 2 * n : n));
        s.resize(n);
        // The low byte comes first, as Packer::Text writes it, whatever the machine's own order.
        if (wide)
            for (size_t i = 0; i < n; ++i)
                s[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        else
            for (size_t i = 0; i < n; ++i)
                s[i] = p[i];
    }

    DxfPackReader& in_;
};

} // namespace

// Defines both directions for one record type side by side. The helpers above are local to this
// file, so these functions are the way in for other code.
#define TM_DXF_DEFINE_PACK(Record)                                                                 \
    void DxfPack(const Record& record, std::string& out)                                           \
    {                                                                                              \
        Packer packer(out);                                                                        \
        packer(record);                                                                            \
    }                                                                                              \
    void DxfUnpack(DxfPackReader& in, Record& record)                                              \
    {                                                                                              \
        Unpacker unpacker(in);                                                                     \
        unpacker(record);                                                                          \
    }
// Applies the macro to the listed kinds, which is also what instantiates Fields for them. A new
// kind needs an entry in that list and a branch in Fields.
TM_DXF_PACKED_KINDS(TM_DXF_DEFINE_PACK)
#undef TM_DXF_DEFINE_PACK
