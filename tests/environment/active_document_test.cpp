#include "environment/active_document.h"

#include <gtest/gtest.h>

namespace {

class FakeDocument : public DocumentServices {
public:
    int32_t num = 1, den = 100;
    int32_t offset[2] = {};
    double origin[3] = {};
    int32_t flag = 0;

    double Resolution() const override { return 400; }
    void GetMeasureScale(int32_t& n, int32_t& d) const override
    {
        n = num;
        d = den;
    }
    void SetMeasureScale(int32_t n, int32_t d) override
    {
        num = n;
        den = d;
    }
    void SetSurveyOffset(int32_t x, int32_t y) override
    {
        offset[0] = x;
        offset[1] = y;
    }
    void SetMeasureOrigin(double x, double y, double a, int32_t f) override
    {
        origin[0] = x;
        origin[1] = y;
        origin[2] = a;
        flag = f;
    }
};

FakeDocument* g_document = nullptr;

class ActiveDocument : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetActiveDocumentLookup(nullptr);
        g_document = nullptr;
    }
};

}  // namespace

TEST_F(ActiveDocument, MeasureSettersReachTheActiveDocument)
{
    EXPECT_EQ(ActiveDocumentServices(), nullptr);
    EXPECT_EQ(SetDocMeasureScale(1, 2), 0);

    FakeDocument doc;
    g_document = &doc;
    SetActiveDocumentLookup([]() -> DocumentServices* { return g_document; });
    EXPECT_EQ(ActiveDocumentServices(), &doc);
    EXPECT_EQ(SetDocMeasureScale(1, 50), 1);
    EXPECT_EQ(doc.den, 50);
    EXPECT_EQ(SetDocMeasureParams(3, 4), 1);
    EXPECT_EQ(doc.offset[1], 4);
    EXPECT_EQ(SetDocMeasureOrigin(1, 2, 0.5, 1), 1);
    EXPECT_EQ(doc.flag, 1);

    // A lookup that finds no open document.
    g_document = nullptr;
    EXPECT_EQ(SetDocMeasureScale(1, 2), 0);
    EXPECT_EQ(SetDocMeasureParams(1, 2), 0);
    EXPECT_EQ(SetDocMeasureOrigin(1, 2, 0, 0), 0);
}
