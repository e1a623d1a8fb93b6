#include "environment/startup_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "environment/ck_profile_tm_option.h"
#include "environment/old_settings.h"
#include "environment/paper_sizes.h"
#include "platform/profile.h"
#include "platform/regular_file.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

void CopyWhenMissing(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    if (!fs::exists(to, ec) && fs::is_regular_file(from, ec))
        fs::copy_file(from, to, ec); // a failure leaves the defaults
}

std::u16string FolderText(const fs::path& folder, const char* name)
{
    return toUtf16((folder / name).string());
}

} // namespace

fs::path PrepareSettingsFolder(const fs::path& programFolder)
{
    const fs::path folder = settingsFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const char* name : {"default.cnv", "default.icr", "FontName.lst", kKeyboardMapName})
        CopyWhenMissing(programFolder / name, folder / name);
    fs::create_directories(folder / "Temp", ec);
    CopyWhenMissing(programFolder / kOptionIniName, folder / kOptionIniName);
    return folder;
}

bool ReadPaperIni(const fs::path& path, PageSetupDefaults& out)
{
    // A FIFO in the settings folder must not hold the start.
    const FileHandle in = openRegularFile(path);
    unsigned char bytes[56];
    if (!in || std::fread(bytes, 1, sizeof bytes, in.get()) != sizeof bytes)
        return false;
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 |
               static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    if (u32(0) != 8195)
        return false;
    PageSetupDefaults p;
    p.fromFile = true;
    for (size_t i = 0; i < 5; ++i)
        p.settings[i] = static_cast<int32_t>(u32(4 + 4 * i));
    for (size_t i = 0; i < 4; ++i) {
        const uint64_t bits =
            static_cast<uint64_t>(u32(24 + 8 * i)) | static_cast<uint64_t>(u32(28 + 8 * i)) << 32;
        std::memcpy(&p.margins[i], &bits, sizeof bits);
    }
    ClampPageSetup(p);
    out = p;
    return true;
}

void ClampPageSetup(PageSetupDefaults& page)
{
    const PageSetupDefaults builtIn;
    int32_t* s = page.settings;
    if (s[0] < 0 || s[0] > kPaperUser)
        s[0] = builtIn.settings[0];
    for (int i : {1, 2})
        s[i] = s[i] < kMinUserPaperMm ? builtIn.settings[i] : std::min(s[i], kMaxUserPaperMm);
    s[3] = s[3] == 0 ? 0 : 1;
    for (double& m : page.margins)
        m = m >= 0 ? std::min(m, kMaxPageMarginMm) : 0.0; // NaN fails the test too

    // The sheet as a new document lays it out (CFsDoc::UpdateSheetSize).
    const bool tablePaper = s[0] < kPaperUser;
    const int32_t longSide = tablePaper ? kPaperSizes[s[0]][0] : s[1];
    const int32_t shortSide = tablePaper ? kPaperSizes[s[0]][1] : s[2];
    const double across = s[3] == 1 ? longSide : shortSide;
    const double down = s[3] == 1 ? shortSide : longSide;
    double* m = page.margins; // left, top, right, bottom
    if (!(m[0] + m[2] < across))
        m[0] = m[2] = 0;
    if (!(m[1] + m[3] < down))
        m[1] = m[3] = 0;
}

bool WritePaperIni(const fs::path& path, const PageSetupDefaults& page)
{
    unsigned char bytes[56];
    const auto put = [&bytes](size_t at, uint64_t value, size_t size) {
        for (size_t i = 0; i < size; ++i)
            bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    put(0, 8195, 4);
    for (size_t i = 0; i < 5; ++i)
        put(4 + 4 * i, static_cast<uint32_t>(page.settings[i]), 4);
    for (size_t i = 0; i < 4; ++i) {
        uint64_t bits = 0;
        std::memcpy(&bits, &page.margins[i], sizeof bits);
        put(24 + 8 * i, bits, 8);
    }
    // Written beside and renamed over, so a failed write leaves the old
    // defaults whole.
    fs::path partial = path;
    partial += ".new";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(bytes), sizeof bytes) || !out.flush()) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(partial, path, ec);
    if (ec) {
        fs::remove(partial, ec);
        return false;
    }
    return true;
}

OldSettings ReadOldSettings(const fs::path& oldIni, OptionValues& o)
{
    const CkProfileTmOptionOld old(oldIni);
    OldSettings kept;
    WindowPlacement& placement = kept.placement;
    {
        // The old file keeps the placement in the same form.
        CkProfileTmOption reader(oldIni);
        (void)reader.ReadWindowPos(placement); // incomplete: zeros are written
    }
    o.FontText = old.GetString(nullptr, u"Font", u"");
    old.ReadLineTypes(o);
    old.ReadDimLineSettings(o);
    old.ReadHatchSettings(o);
    old.ReadColors(o);
    old.ReadConvertText(o);
    old.ReadGeneral(o);
    old.ReadConvert(o);
    o.ParamFileName = old.GetString(nullptr, u"ParamFileName", u"");
    std::u16string work = old.GetString(nullptr, u"WorkDirectory", u"");
    if (!work.empty() && work.back() != u'/')
        work.push_back(u'/');
    o.General.workDirectory = work;
    {
        CkProfileTmOption reader(oldIni);
        reader.ReadTextStack(kept.history);
    }
    (void)std::sscanf(toUtf8(old.GetString(u"States", u"DialogPos0", u"")).c_str(), "%d,%d",
                      &kept.dialogX, &kept.dialogY); // absent: 0, 0
    int32_t pointOn = o.PointMode.on, pointArea = o.PointMode.area;
    unsigned pointKinds = static_cast<unsigned>(o.PointMode.kinds);
    if (std::sscanf(toUtf8(old.GetString(nullptr, u"PntMode", u"")).c_str(), "%d,%d,%u", &pointOn,
                    &pointArea, &pointKinds) == 3) {
        o.PointMode.on = pointOn;
        o.PointMode.area = pointArea;
        o.PointMode.kinds = static_cast<int32_t>(pointKinds);
    }
    const std::u16string degrees = old.GetString(nullptr, u"LineDeg", u"");
    if (!degrees.empty()) {
        const double step = ParseLeadingReal(degrees) / 1000.0;
        if (step >= kMinAngleStep && step <= kMaxAngleStep)
            o.AngleStep = step;
    }
    return kept;
}

bool MigrateOldSettings(const fs::path& oldIni, const fs::path& newIni, OptionValues& o)
{
    const OldSettings kept = ReadOldSettings(oldIni, o);
    const CkProfileTmOption out(newIni);
    bool ok = out.WriteWindowPos(kept.placement);
    ok = out.WriteString(nullptr, u"Font", o.FontText) && ok;
    ok = out.WriteLineTypes(o) && ok;
    ok = out.WritePenSketch(o) && ok;
    ok = out.WriteDimLineSettings(o) && ok;
    ok = out.WriteHatch(o) && ok;
    ok = out.WriteColors(o) && ok;
    ok = out.WriteConvText(o) && ok;
    ok = out.WriteGeneral(o) && ok;
    ok = out.WriteConvert(o) && ok;
    ok = out.WriteString(nullptr, u"ParamFileName", o.ParamFileName) && ok;
    ok = out.WriteString(nullptr, u"WorkDirectory", o.General.workDirectory) && ok;
    ok = out.WriteTextStack(kept.history) && ok;
    ok = out.WriteDialogPos(kept.dialogX, kept.dialogY) && ok;
    return out.WritePointMode(o) && ok;
}

SettingsPaths LoadStartupSettings(const fs::path& programFolder, OptionValues& o)
{
    SettingsPaths paths;
    paths.programFolder = programFolder;
    paths.settingsFolder = PrepareSettingsFolder(programFolder);
    paths.optionIni = paths.settingsFolder / kOptionIniName;
    paths.dimensionIni = paths.settingsFolder / kDimensionIniName;
    paths.workFolder = paths.settingsFolder / "Temp";
    o.WorkFolder = paths.workFolder;

    const fs::path oldIni = paths.settingsFolder / kOldOptionIniName;
    std::error_code ec;
    const ProfileStore app = applicationProfile();
    if (app.getInt(u"", u"CnvOldOpt", 0) == 0 && fs::is_regular_file(oldIni, ec) &&
        MigrateOldSettings(oldIni, paths.optionIni, o))
        (void)app.writeInt(u"", u"CnvOldOpt", 1); // unwritten: migrates again next time

    (void)ReadPaperIni(paths.settingsFolder / "paper.ini", o.PageSetup); // else built-in values

    const fs::path fontFile = programFolder / "vdxffnt.ini";
    if (fs::is_regular_file(fontFile, ec) && fs::file_size(fontFile, ec) > 0 && !ec &&
        fs::file_size(fontFile, ec) < (1u << 20)) {
        std::ifstream in(fontFile, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                                 static_cast<uint8_t>(bytes[i + 1]) << 8));
        o.FontText = text.substr(0, text.find(u'\0'));
    }

    // A new settings folder has no settings file (the option record makes
    // an empty one): the point mode keeps its built-in values, and the exit
    // writes them.
    const bool hadSettings = fs::is_regular_file(paths.optionIni, ec);
    const CkProfileTmOption options(paths.optionIni);
    if (hadSettings)
        options.ReadPointMode(o);
    options.ReadColors(o);
    return paths;
}

void LoadFrameSettings(const SettingsPaths& paths, OptionValues& o)
{
    CkProfileTmOption p(paths.optionIni);
    o.FontText = p.GetString(nullptr, u"Font", o.FontText.c_str());
    p.ReadGeneral(o);
    p.ReadLineTypes(o);
    p.ReadColors(o);
    p.ReadDimLineSettings(o);
    p.ReadHatch(o);
    p.ReadPenSketch(o);
    p.ReadConvert(o);
    p.ReadConvText(o);
    const std::u16string defaultParams = FolderText(paths.settingsFolder, "default.cnv");
    o.ParamFileName = p.GetString(nullptr, u"ParamFileName", defaultParams.c_str());
    if (o.ParamFileName.empty())
        o.ParamFileName = defaultParams;
    o.OcrProgram = p.GetString(nullptr, u"OcrProgram", o.OcrProgram.c_str());
    p.SetIniPath(paths.dimensionIni);
    p.ReadDimText(o);
    p.ReadDimComm(o);
    p.ReadDimCommExt(o);
    p.ReadDimDef(o);
}
