#include "environment/option_keys.h"

#include <cmath>

namespace {

struct Reader {
    const CkProfile& profile;
    const char16_t* section;
    const OptionKey& key;

    // The integer forms: a sign and leading digits, as the profile reads
    // them; an empty value counts as missing.
    bool ReadInteger(int32_t& out) const
    {
        const std::u16string text = profile.GetString(section, key.name.c_str(), u"");
        if (text.empty())
            return false;
        const int v = profile.GetInt(section, key.name.c_str(), 0);
        if (v < key.lo || v > key.hi)
            return false;
        out = v;
        return true;
    }

    bool operator()(int32_t* field) const { return ReadInteger(*field); }
    bool operator()(uint8_t* field) const
    {
        int32_t v = 0;
        if (!ReadInteger(v))
            return false;
        *field = static_cast<uint8_t>(v & 0xFF);
        return true;
    }
    bool operator()(double* field) const
    {
        const std::u16string text = profile.GetString(section, key.name.c_str(), u"");
        if (text.empty())
            return false;
        const double v = ParseLeadingReal(text);
        if (!std::isfinite(v) || v < key.lo || v > key.hi)
            return false;
        *field = v;
        return true;
    }
    bool operator()(std::u16string* field) const
    {
        std::u16string text;
        if (!profile.LookupString(section, key.name.c_str(), nullptr, text) ||
            static_cast<double>(text.size()) > key.hi)
            return false;
        *field = std::move(text);
        return true;
    }
};

struct Writer {
    const CkProfile& profile;
    const char16_t* section;
    const OptionKey& key;

    bool operator()(int32_t* field) const
    {
        return profile.WriteInt(section, key.name.c_str(), *field);
    }
    bool operator()(uint8_t* field) const
    {
        return profile.WriteInt(section, key.name.c_str(), *field);
    }
    bool operator()(double* field) const
    {
        return profile.WriteDouble(section, key.name.c_str(), *field, key.format);
    }
    bool operator()(std::u16string* field) const
    {
        return profile.WriteString(section, key.name.c_str(), *field);
    }
};

} // namespace

bool ReadOptionValue(const CkProfile& profile, const char16_t* section, const OptionKey& key)
{
    return std::visit(Reader{profile, section, key}, key.field);
}

void ReadOptionKeys(const CkProfile& profile, const char16_t* section,
                    const std::vector<OptionKey>& keys, const std::vector<OptionKey>& defaults)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        if (ReadOptionValue(profile, section, keys[i]))
            continue;
        std::visit(
            [&](auto* field) {
                using Field = std::remove_pointer_t<decltype(field)>;
                *field = *std::get<Field*>(defaults[i].field);
            },
            keys[i].field);
    }
}

bool WriteOptionKeys(const CkProfile& profile, const char16_t* section,
                     const std::vector<OptionKey>& keys)
{
    bool ok = true;
    for (const OptionKey& key : keys)
        ok = std::visit(Writer{profile, section, key}, key.field) && ok;
    return ok;
}
