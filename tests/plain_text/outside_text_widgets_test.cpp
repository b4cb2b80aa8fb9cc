// The homepage's and the wallet's widgets that show what a student, a parent or the
// service wrote, fed the hostile texts (outside_text_probe.h): each shows them as plain
// text, asks for no resource, opens no file, holds a bounded text and is built in
// bounded time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <string>

#include "account/account_balance_detail_form_ex.h"
#include "account/main_bill_detail_form_ex.h"
#include "base/utf_util.h"
#include "homepage/case_item.h"
#include "homepage/evaluation_item_form_ex.h"
#include "homepage/profile_form_ex.h"
#include "homepage/success_case_item_form_ex.h"
#include "homepage/teacher_info_form_ex.h"
#include "outside_text_probe.h"
#include "ui/plain_text.h"
#include "widget_test_util.h"

using namespace outsidetext;

namespace {


// Each entry is a recipe: no form is built until ExpectPlainAndBounded calls make, once for each
// hostile text, so ten entries and seven texts give 70 rows. The caller takes ownership of the
// returned form and destroys it before the next row, so an entry must build a fresh form at each
// call.
std::vector<WidgetCase> Widgets() {
  return {
      {"homepage evaluation row",
       [](const QString& t) {
         auto* form = new EvaluationItemFormEx;
         EvaluateDetail info;
         // The fields differ in type, so W supplies the wide strings and U8 the UTF-8 ones. The
         // probe reads the form's labels and tooltips together: one field showing the markup
         // satisfies the literal check, but one field rendering it as an image or link fails the
         // row.
         info.studentName = W(t);
         info.comment = U8(t);
         form->SetInfo(info);
         return Sized(form);
       }},
      {"homepage evaluation row, compact",
       [](const QString& t) {
         auto* form = new EvaluationItemFormEx;
         // Compact mode is chosen before the data arrives, so SetInfo fills a form that is already
         // compact. Only the comment is set in this entry, so markup found on the form comes from
         // that field.
         form->SetCompact();
         EvaluateDetail info;
         info.comment = U8(t);
         form->SetInfo(info);
         return Sized(form);
       }},
      {"all-evaluations row",
       [](const QString& t) {
         auto* form = new AllEvaItemFormEx;
         EvaluateDetail info;
         info.studentName = W(t);
         info.comment = U8(t);
         form->SetInfo(info);
         return Sized(form);
       }},
      {"demand tile",
       [](const QString& t) {
         auto* form = new CaseItem;
         StudentCaseInfo info;
         info.id = 1;
         info.parentName = W(t);
         info.parentProvince = W(t);
         info.subject = W(t);
         info.comment = W(t);
         // Age and price are strings in this struct, not numbers, so outside text can reach them
         // too.
         info.age = U8(t);
         info.priceMin = U8(t);
         form->SetCaseInfo(info);
         return Sized(form);
       }},
      {"success case",
       [](const QString& t) {
         auto* form = new SuccessCaseItemFormEx;
         SuccessCaseInfomation info;
         info.title = W(t);
         info.content = W(t);
         form->SetInfo(info);
         return Sized(form);
       }},
      {"teacher card",
       [](const QString& t) {
         auto* form = new TeacherInfoFormEx;
         PeerExtInfo info;
         info.name = U8(t);
         info.rank = U8(t);
         info.chessType = W(t);
         form->SetInfo(info);
         return Sized(form);
       }},
      {"profile tags",
       [](const QString& t) {
         auto* form = new ProfileFormEx;
         // The whole text goes in as a single tag, so the 1 MB line arrives as one tag and not as
         // many short ones.
         form->SetTags({W(t)});
         return Sized(form);
       }},
      {"profile introduction",
       [](const QString& t) {
         // The trailing true of this entry is richByDesign: the probe then accepts bold fragments
         // and does not look for the literal bold tag. Its other checks still hold, so image and
         // link markup must show as written here as well.
         auto* form = new ProfileFormEx;
         form->SetIntroduce(W(t));
         return Sized(form);
       },
       true},
      {"bill row",
       [](const QString& t) {
         auto* form = new BillDetailItemFormEx;
         BillItemInfo bill;
         bill.title = W(t);
         bill.description = W(t);
         form->SetBillInfo(bill);
         return Sized(form);
       }},
      {"balance detail row",
       [](const QString& t) {
         auto* form = new AccountBalanceItemFormEx;
         BillItemInfo bill;
         bill.title = W(t);
         bill.description = W(t);
         form->SetBillInfo(bill);
         return Sized(form);
       }},
  };
}

// else: no picture, no link, no style sheet, no attribute.
class OutsideTextWidgets : public ::testing::Test {
 protected:
  // A QWidget needs a running application object, so the UI is set up before a test body builds
  // its first form.
  void SetUp() override { uitest::SetUpUi(); }
};

TEST_F(OutsideTextWidgets, HomepageAndWalletShowHostileTextAsPlainText) {
  ExpectPlainAndBounded(Widgets());
}

// The one text the homepage shows as rich text keeps its inline emphasis and nothing
// else: no picture, no link, no style sheet, no attribute.
TEST_F(OutsideTextWidgets, ProfileIntroductionKeepsInlineTagsOnly) {
  // The shown column is the text after layout, as ReadShown reports it, not the label's source.
  // Bold tags vanish from it and set bold; the underline tag vanishes but leaves bold false; image
  // and link tags must come out letter for letter.
  const struct {
    const char* in;
    const char* shown;
    bool bold;
  } cases[] = {
      {"我是<b>围棋</b>老师", "我是围棋老师", true},
      {"<strong style='background-image:url(/dev/zero)'>强</strong>", "强", true},
      {"<img src='/dev/zero'>", "<img src='/dev/zero'>", false},
      {"<u>下划线</u>", "下划线", false},
      {"<a href='https://example.com/'>链接</a>", "<a href='https://example.com/'>链接</a>", false},
      {"1 < 2 > 0", "1 < 2 > 0", false},
      {"<i", "<i", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    ProfileFormEx form;
    form.SetIntroduce(QString::fromUtf8(c.in).toStdWString());
    form.grab();
    const Shown shown = ReadShown(&form);
    EXPECT_TRUE(shown.resources.isEmpty());
    EXPECT_FALSE(shown.richImageOrLink);
    // Equality checks both directions: emphasis that was lost fails as much as emphasis that
    // should not be there.
    EXPECT_EQ(shown.richBold, c.bold);
    // Contains on a string list compares whole entries, so one label or tooltip must read exactly
    // as expected; ExpectPlainAndBounded only searches for a part.
    EXPECT_TRUE(shown.texts.contains(QString::fromUtf8(c.shown)))
        << shown.texts.join(" | ").toStdString();
  }
}

}  // namespace
