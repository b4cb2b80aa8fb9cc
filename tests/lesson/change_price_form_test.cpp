/*
 * Drives the price dialog through its input check, its requests and its replies, with a fake in
 * place of the price service. The fixture installs the fake's request function, each OK click adds
 * an entry to the fake's list, and a test answers an entry by its index. Answers come from another
 * thread, so tests wait on the event loop before they look at the outcome. Closing after a success
 * depends on the fixture's clock, which the tests advance by hand.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QValidator>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/base_thread_manager.h"
#include "base/time.h"
#include "common/meta_types.h"
#include "lesson/forms/change_price_form.h"
#include "lesson_clock_fixture.h"
#include "support/test_env.h"
#include "ui/msg_box.h"
#include "ui/window_registry.h"

namespace {

// Takes the dialog's requests and answers them when the test says so, from a thread of
// its own as the API client does.
struct FakePriceService {
  struct Call {
    int64_t id;
    std::string price;
    std::function<void(int, std::wstring)> reply;
  };
  // Guards `calls`, both where a request is added and where Answer looks one up.
  std::mutex mutex;
  std::vector<Call> calls;

  // The returned function keeps a pointer to this object, so it must not stay installed longer
  // than the object lives; the fixture's TearDown removes it.
  ChangePriceRequest AsRequest() {
    return [this](int64_t id, const std::string& price,
                  std::function<void(int, std::wstring)> reply) {
      std::lock_guard<std::mutex> lock(mutex);
      calls.push_back({id, price, std::move(reply)});
    };
  }
  // Copies the reply under the lock but runs it after the lock is released, so a reply that sends
  // a new request would not block on the same mutex. The join means the reply has returned, not
  // that the dialog has already acted on it. An index without a call throws.
  void Answer(size_t index, int code, std::wstring message) {
    std::function<void(int, std::wstring)> reply;
    {
      std::lock_guard<std::mutex> lock(mutex);
      reply = calls.at(index).reply;
    }
    std::thread([reply, code, message] { reply(code, message); }).join();
  }
};

class ChangePriceFormTest : public LessonClockFixture {
 protected:
  void SetUp() override {
    RegisterMetaTypes();
    LessonClockFixture::SetUp();
    SetChangePriceRequest(service_.AsRequest());
  }
  // Removes the request function first, then the windows a test left behind, and ends with the
  // base fixture. A dialog left open would be handed to the next test with its old arguments,
  // because a second open returns the existing one.
  void TearDown() override {
    SetChangePriceRequest(nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<MsgBox*>(w)) delete w;
    if (BaseWindow* open =
            WindowRegistry::GetInstance()->GetWindow(L"ChangePriceForm", L"ChangePriceForm"))
      delete open;
    LessonClockFixture::TearDown();
  }
  // Each successful change appends its text to `results`, which must therefore outlive any reply
  // the dialog still handles.
  ChangePriceForm* Open(std::vector<QString>* results, int64_t id = 88, double price = 2.5) {
    return ShowChangePriceForm(
        id, price, [results](QString text) { results->push_back(text); }, nullptr);
  }
  // Finds the button by object name: btn_501 is OK and btn_500 is cancel.
  static void Click(ChangePriceForm* form, const char* name) {
    QTest::mouseClick(form->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
  }
  FakePriceService service_;
};

// Too large, too long or zero-led input is Invalid rather than Intermediate. "30." is refused as
// well, though "30" is accepted, since no decimal may follow the upper limit.
TEST_F(ChangePriceFormTest, ValidatorTakesZeroToThirtyWithOneDecimal) {
  std::vector<QString> results;
  ChangePriceForm* form = Open(&results);
  const QValidator* validator = form->price_edit()->validator();
  ASSERT_NE(validator, nullptr);
  struct Case {
    const char* text;
    QValidator::State state;
  };
  const Case cases[] = {
      {"31", QValidator::Invalid},     {"30.", QValidator::Invalid},
      {"05", QValidator::Invalid},     {"00", QValidator::Invalid},
      {"29.9", QValidator::Acceptable}, {"30", QValidator::Acceptable},
      {"0.5", QValidator::Acceptable}, {"5", QValidator::Acceptable},
      {"2.55", QValidator::Invalid},   {"-1", QValidator::Invalid},
  };
  for (const Case& c : cases) {
    // validate takes both arguments by non-const reference, so each case needs its own variables.
    QString text = QString::fromLatin1(c.text);
    int pos = text.size();
    EXPECT_EQ(validator->validate(text, pos), c.state) << c.text;
  }
  EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lb_origin_price"))->text(),
            QStringLiteral("2.5"));
}

// Empty input is sent as "0.0" and "2." as "2.0". Nothing is answered in between and the last text
// is sent twice, so neither an open request nor a repeated price holds back a click.
TEST_F(ChangePriceFormTest, EachOkSendsTheTextWithOneDecimal) {
  std::vector<QString> results;
  ChangePriceForm* form = Open(&results, 4242, 3);
  EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lb_origin_price"))->text(),
            QStringLiteral("3.0"));
  for (const char* typed : {"", "2.", "2.5", "2.5"}) {
    form->price_edit()->setText(QString::fromLatin1(typed));
    Click(form, "btn_501");
  }
  ASSERT_EQ(service_.calls.size(), 4u);
  const char* sent[] = {"0.0", "2.0", "2.5", "2.5"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(service_.calls[i].price, sent[i]);
    EXPECT_EQ(service_.calls[i].id, 4242);
  }
}

// A code other than 0 is a refusal: a message box appears, the result callback is not called, and
// the dialog stays open with "12" still in the field, ready for another try.
TEST_F(ChangePriceFormTest, RefusalShowsTheMessageAndKeepsTheInput) {
  std::vector<QString> results;
  QPointer<ChangePriceForm> form = Open(&results);
  form->price_edit()->setText(QStringLiteral("12"));
  Click(form, "btn_501");
  service_.Answer(0, 30002, L"价格需在0到30元之间");
  ASSERT_TRUE(testenv::SpinUntil([] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<MsgBox*>(w))
        if (box->isVisible()) return true;
    return false;
  }));
  EXPECT_TRUE(results.empty());
  ASSERT_FALSE(form.isNull());
  EXPECT_EQ(form->price_edit()->text(), QStringLiteral("12"));
  Click(form, "btn_501");
  EXPECT_EQ(service_.calls.size(), 2u) << "a second OK sends again";
}

// Both requests are answered, and each success calls back. After 999 ms on the clock the dialog
// must still be there; one more millisecond closes it and takes it out of the window registry. The
// QPointer turns null when the dialog is destroyed.
TEST_F(ChangePriceFormTest, SuccessCallsBackThenClosesOneSecondLater) {
  std::vector<QString> results;
  QPointer<ChangePriceForm> form = Open(&results);
  form->price_edit()->setText(QStringLiteral("2.5"));
  Click(form, "btn_501");
  Click(form, "btn_501");
  service_.Answer(0, 0, L"修改成功");
  service_.Answer(1, 0, L"修改成功");
  // Both results must have arrived before the clock moves, so that the 999 ms are counted from
  // handled replies.
  ASSERT_TRUE(testenv::SpinUntil([&] { return results.size() == 2; }));
  EXPECT_EQ(results, (std::vector<QString>{QStringLiteral("2.5"), QStringLiteral("2.5")}));
  Advance(nbase::TimeDelta::FromMilliseconds(999));
  ASSERT_FALSE(form.isNull());
  Advance(nbase::TimeDelta::FromMilliseconds(1));
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(WindowRegistry::GetInstance()->GetWindow(L"ChangePriceForm", L"ChangePriceForm"),
            nullptr);
}

TEST_F(ChangePriceFormTest, ReplyAfterTheDialogClosedIsDropped) {
  std::vector<QString> results;
  QPointer<ChangePriceForm> form = Open(&results);
  Click(form, "btn_501");
  Click(form, "btn_500");  // cancel
  // Carries out pending deferred deletions now, so the dialog is really gone before the reply
  // comes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(form.isNull());
  service_.Answer(0, 0, L"修改成功");
  // Lets anything the late reply may have queued run; without this the empty result would prove
  // little.
  QCoreApplication::processEvents();
  EXPECT_TRUE(results.empty());
}

// The second call returns the same dialog, which keeps student 1 and the first callback: the reply
// fills `first` and leaves `second` empty. An empty message with code 0 still counts as success.
TEST_F(ChangePriceFormTest, SecondOpenRaisesTheFirstAndDropsItsArguments) {
  std::vector<QString> first;
  std::vector<QString> second;
  ChangePriceForm* a = Open(&first, 1, 2.0);
  ChangePriceForm* b = Open(&second, 2, 9.0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->student_id(), 1);
  b->price_edit()->setText(QStringLiteral("3"));
  Click(b, "btn_501");
  service_.Answer(0, 0, L"");
  ASSERT_TRUE(testenv::SpinUntil([&] { return !first.empty(); }));
  EXPECT_TRUE(second.empty());
}

TEST_F(ChangePriceFormTest, WithoutAPriceServiceTheDialogSaysSo) {
  SetChangePriceRequest(nullptr);
  std::vector<QString> results;
  ChangePriceForm* form = Open(&results);
  Click(form, "btn_501");
  EXPECT_TRUE(results.empty());
  // No reply from another thread is involved here, so the box must be visible as soon as the click
  // returns, without waiting.
  bool shown = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<MsgBox*>(w)) shown = shown || box->isVisible();
  EXPECT_TRUE(shown);
}

}  // namespace
