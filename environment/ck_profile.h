// Settings access for one INI file, or for the application profile when no
// file is set, in the value forms every settings group keeps to:
//
//   integers, flags, indexes  "%d"     GetInt
//   reals                     "%g"     GetDouble (WriteDouble may name
//                                      another format, e.g. "%.10f")
//   texts, paths, names       as is    GetString / LookupString
//
// The object holds no open file: every call goes to the file through the
// profile store (platform/profile.h), which parses a file once and reads it
// again only when it changed, so the object is built on the stack and
// dropped.
// Writes report whether the file holds the change afterwards; a write that
// fails leaves the old file whole.
#pragma once

#include <filesystem>
#include <string>

class CkProfile {
public:
    CkProfile() = default;
    // A non-empty path goes through SetIniPath (the file is created).
    explicit CkProfile(std::filesystem::path iniPath, std::u16string defaultSection = {});

    // Re-targets the object; a non-empty path whose file is missing gets a
    // file holding only the UTF-16LE mark FF FE, so later writes land in a
    // Unicode file.
    void SetIniPath(std::filesystem::path path);
    const std::filesystem::path& IniPath() const { return iniPath_; }
    void SetDefaultSection(std::u16string section) { defaultSection_ = std::move(section); }

    // With an INI path and no file there, creates one holding only FF FE.
    // False when no file exists afterwards.
    bool CreateIniFile() const;
    // section null: the default section; def null: empty. A value is cut
    // at 4095 characters.
    std::u16string GetString(const char16_t* section, const char16_t* key,
                             const char16_t* def) const;
    // 1 and the value when it is not empty; otherwise 0 and the default
    // (empty when none).
    int LookupString(const char16_t* section, const char16_t* key, const char16_t* def,
                     std::u16string& value) const;
    // Blanks, a sign and the leading digits (clamped to the int range);
    // text after them is ignored, a value without digits gives 0, a
    // missing or empty one the default.
    int GetInt(const char16_t* section, const char16_t* key, int def) const;
    // A missing or empty value gives the default; other text is read as far
    // as it is a number (none gives 0.0).
    double GetDouble(const char16_t* section, const char16_t* key, double def) const;

    [[nodiscard]] bool WriteString(const char16_t* section, const char16_t* key,
                                   std::u16string_view value) const;
    [[nodiscard]] bool WriteInt(const char16_t* section, const char16_t* key, int value) const;
    // `format` is a printf format for one double ("%g" unless a key says
    // otherwise).
    [[nodiscard]] bool WriteDouble(const char16_t* section, const char16_t* key, double value,
                                   const char* format = "%g") const;
    // Removes the section with all its keys (the history writers start so).
    [[nodiscard]] bool ClearSection(const char16_t* section) const;

private:
    std::u16string_view SectionOf(const char16_t* section) const;

    std::filesystem::path iniPath_;
    std::u16string defaultSection_;
};

// Leading number of a text as the C library's atof reads it: blanks, a
// sign, digits with a point and an exponent; 0.0 when there is none.
double ParseLeadingReal(std::u16string_view text);
// Leading integer of a text as the platform's integer read takes it:
// blanks, a sign and decimal digits, clamped to the int range; 0 when
// there are no digits.
int ParseLeadingInt(std::u16string_view text);
// "%g" and other one-double printf forms as UTF-16 text.
std::u16string FormatReal(double value, const char* format = "%g");
