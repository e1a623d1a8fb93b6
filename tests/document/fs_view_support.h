// A view of a 200 × 100 mm document (1575 × 787 pixels at 200 dpi) in a
// recording window, made after `fill` has put the test's content in.
#pragma once

#include <memory>

#include "document/fs_view.h"
#include "tests/document/fs_doc_object_support.h"

class ViewTest : public DocObjectTest {
protected:
    std::unique_ptr<CFsDoc> owned;
    RecordingViewWindow window;
    std::unique_ptr<CFsView> view;

    virtual void fill(CFsDoc&) {}

    void SetUp() override
    {
        DocObjectTest::SetUp();
        owned = std::make_unique<CFsDoc>();
        build(*owned, 1575, 787);
        fill(*owned);
        docApp().active = owned.get();
        viewApp() = ViewApp{};
        view = std::make_unique<CFsView>(*owned, window);
        view->OnInitialUpdate();
    }
    void TearDown() override
    {
        view.reset();
        owned.reset();
        viewApp() = ViewApp{};
        DocObjectTest::TearDown();
    }
};
