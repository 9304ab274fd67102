// The presenter with its run on a worker thread, as a window that keeps
// its message loop going converts: the window's thread cancels meanwhile.
#include "FormPresenter.h"

#include "FakeFormView.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace sxfmif;
using namespace sxfmif::form;

// The worker stops at its first object until the window's thread has
// cancelled; the run then ends cancelled, with nothing written.
TEST(FormPresenterThreads, CancelFromTheWindowsThread) {
    test::TempDir out;
    test::TFakeFormView view;
    TFormPresenter presenter(view, msg::TLanguage::English);
    std::atomic<bool> started{false};
    std::atomic<bool> cancelled{false};
    view.OnEvents = [&](int Call) {
        if (Call != 1) return;
        started.store(true);
        started.notify_one();
        cancelled.wait(false);
    };
    TFormFields fields;
    fields.SxfPage.Sxf = test::SharedSheet();
    fields.SxfPage.Out = out.Path().string();
    ASSERT_TRUE(presenter.Begin(fields));
    std::thread worker([&presenter] { presenter.Execute(); });
    started.wait(false);
    EXPECT_TRUE(presenter.Running());
    presenter.Cancel();
    cancelled.store(true);
    cancelled.notify_one();
    worker.join();
    EXPECT_FALSE(presenter.Finish());
    EXPECT_FALSE(presenter.Running());
    EXPECT_EQ(view.EventCalls, 1);
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
    EXPECT_EQ(view.Statuses.back().Pieces, (std::vector<TStatusPiece>{{"Cancelled", ""}}));
    EXPECT_EQ(view.Progress.back(), 0);
    EXPECT_TRUE(view.Errors.empty());
}
