// What the tests of the headless dialog models share: a scripted host to
// show the models, the user-interface services answered by a headless
// recorder of messages, and the text a field was loaded with; and an
// active drawing with a measuring scale.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "dialogs/model/dialog_host.h"
#include "environment/active_document.h"
#include "platform/ui.h"

class ModelDialogTest : public testing::Test {
protected:
    void SetUp() override { previousUi = installUiServices(&messages); }
    void TearDown() override { (void)installUiServices(previousUi); }

    // The text of `field` as the `showing`th showing of `kind` loaded it;
    // "<none>" when there was no such showing or field.
    std::u16string loadedText(DialogKind kind, const std::string& field, size_t showing = 0) const
    {
        const auto loaded = host.Loaded(kind);
        if (showing >= loaded.size() || !loaded[showing].contains(field))
            return u"<none>";
        return std::get<std::u16string>(loaded[showing].at(field));
    }

    HeadlessUi messages;
    UiServices* previousUi = nullptr;
    ScriptedDialogHost host;
};

// An active drawing with a measuring scale.
class ScaledDrawing : public DocumentServices {
public:
    int32_t numerator = 1, denominator = 1;
    double Resolution() const override { return 200; }
    void GetMeasureScale(int32_t& n, int32_t& d) const override
    {
        n = numerator;
        d = denominator;
    }
    void SetMeasureScale(int32_t, int32_t) override {}
    void SetSurveyOffset(int32_t, int32_t) override {}
    void SetMeasureOrigin(double, double, double, int32_t) override {}
};
