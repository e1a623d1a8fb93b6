// What the object panel's model tests share: a site whose display is
// worked out by hand (half scale, a displayed unit being 2 mm; y up from a
// page 100 mm high; layers "L0" … "L2" of colours 10 … 12) that counts the
// undo records it is asked for, and a bench that shows a sheet over the
// entities a test adds, answered by script.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/model/dialog_host.h"
#include "dialogs/model/prop_sheet.h"
#include "entities/rsvt.h"
#include "environment/option_values.h"
#include "platform/recording_dc.h"
#include "platform/ui.h"

class HalfScaleSite : public PropSheetSite {
public:
    tagDVT2D SheetToDisplay(tagDVT2D p) const override { return {p.x / 2, (100 - p.y) / 2}; }
    tagDVT2D DisplayToSheet(tagDVT2D q) const override { return {q.x * 2, 100 - q.y * 2}; }
    double LengthToDisplay(double mm) const override { return mm / 2; }
    double DisplayToLength(double shown) const override { return shown * 2; }
    void CoordinateRange(double& lower, double& upper) const override
    {
        lower = 0.127;
        upper = 1e6;
    }
    int32_t LayerCount() const override { return 3; }
    std::u16string LayerName(int32_t layer) const override
    {
        return u"L" + std::u16string(1, char16_t(u'0' + layer));
    }
    int32_t LayerColor(int32_t layer) const override { return 10 + layer; }
    void PageSize(int32_t& width, int32_t& height) const override
    {
        width = 200;
        height = 100;
    }
    bool BeginChange(const std::vector<uint32_t>& indices) override
    {
        ++begun;
        recorded = indices;
        return true;
    }
    void EndChange(bool changed, const DBox&) override { ends.push_back(changed); }
    // A measuring context of `unitsPerMm` device units a millimetre; none
    // while it is 0.
    std::unique_ptr<DeviceContext> MeasuringContext(double& units) const override
    {
        units = unitsPerMm;
        return unitsPerMm > 0 ? std::make_unique<RecordingDC>() : nullptr;
    }

    int begun = 0;
    std::vector<uint32_t> recorded;
    std::vector<bool> ends;
    double unitsPerMm = 0;
};

// A sheet over the entities a test adds, on the display of `Site`,
// answered by script; the options start from their defaults.
template <class Site>
class PropSheetBenchOn : public testing::Test {
protected:
    HeadlessUi messages;
    UiServices* previousUi = nullptr;
    ScriptedDialogHost host;
    DialogHost* previousHost = nullptr;
    Site site;
    std::vector<std::unique_ptr<CKRsVt>> owned;

    void SetUp() override
    {
        ResetOptionValues();
        previousUi = installUiServices(&messages);
        previousHost = installDialogHost(&host);
    }
    void TearDown() override
    {
        (void)installDialogHost(previousHost);
        (void)installUiServices(previousUi);
    }
    template <class T>
    T& Add(std::unique_ptr<T> entity)
    {
        T& kept = *entity;
        owned.push_back(std::move(entity));
        return kept;
    }
    // The sheet over every added entity, in order.
    std::unique_ptr<CDlgPropMain> Sheet()
    {
        auto sheet = std::make_unique<CDlgPropMain>(site);
        for (size_t i = 0; i < owned.size(); ++i) {
            sheet->entities.push_back(owned[i].get());
            sheet->indices.push_back(uint32_t(i));
        }
        return sheet;
    }
    // Shows a sheet with `answer` and gives its end code.
    int Run(ScriptedDialogHost::Answer answer)
    {
        host.Queue(DialogKind::PropSheet, std::move(answer));
        return Sheet()->DoModal();
    }
};

class PropSheetBench : public PropSheetBenchOn<HalfScaleSite> {
protected:
    // No entities, answers or records: as a new test starts.
    void Restart()
    {
        owned.clear();
        host = ScriptedDialogHost{};
        site.begun = 0;
        site.recorded.clear();
        site.ends.clear();
    }
    // What the `showing`th sheet loaded into `field`.
    FieldValue Loaded(const std::string& field, size_t showing = 0) const
    {
        return host.Loaded(DialogKind::PropSheet).at(showing).at(field);
    }
    std::u16string Shown(const std::string& field) const
    {
        return std::get<std::u16string>(Loaded(field));
    }
    double ShownChoice(const std::string& field) const { return std::get<double>(Loaded(field)); }
};

// The prefixes of the sheet's pages, in order.
inline std::vector<std::string> Prefixes(const CDlgPropMain& sheet)
{
    std::vector<std::string> prefixes;
    for (const auto& page : sheet.Pages())
        prefixes.push_back(page->Prefix());
    return prefixes;
}
