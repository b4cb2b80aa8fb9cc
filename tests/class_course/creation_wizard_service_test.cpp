// The creation wizard driven as the teacher drives it (keys and clicks through QTest)
// against the local service double: four steps, saved step by step, left and resumed
// from the server's draft, created after the confirmation, then listed as not started.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

#include "api/endpoint_table.h"
#include "class_course/create/class_course_creation_manager.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "class_course/create/combo_box_ex.h"
#include "class_course/create/creation_navigation_form_ex.h"
#include "class_course/create/step_page_base_form.h"
#include "class_course_service_suite.h"
#include "common/meta_types.h"
#include "ui/loading_page.h"
#include "ui/msg_box.h"
#include "support/wait_for.h"

namespace {

template <typename T>
T* Child(QWidget* root, const char* name) {
  T* child = root->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Types text as key events carrying it, as an input method hands Chinese text over.
void Type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80)
      QTest::keyClick(widget, c.toLatin1());
    else
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// Steps a choice list down with the keyboard until it shows `text`.
void ChooseWithKeys(ComboBoxEx* combo, const QString& text) {
  for (int i = 0; i < 40 && combo->currentText() != text; ++i)
    QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(combo->currentText(), text) << combo->objectName().toStdString();
}

class CreationWizardTest : public cctest::ClassCourseServiceSuite {
 protected:
  void SetUp() override {
    ClassCourseServiceSuite::SetUp();
    static const bool registered = [] {
      RegisterMetaTypes();
      return true;
    }();
    (void)registered;
    mainWindow_ = std::make_unique<QWidget>();
    mainWindow_->resize(1000, 700);
    ClassCourseShellHooks hooks;
    hooks.main_window = [this]() -> QWidget* { return mainWindow_.get(); };
    hooks.show_shadow_form = [this](QWidget* dialog) {
      // The overlay: a host the dialog hides when it is done.
      overlay_ = new QWidget(mainWindow_.get());
      dialog->setParent(overlay_);
      overlay_->resize(mainWindow_->size());
      overlay_->show();
      dialog->show();
      dialog_ = dialog;
    };
    hooks.switch_form = [this](int form, int sub, const QVariant&) { switches_.push_back({form, sub}); };
    SetClassCourseShellHooks(hooks);
    mainWindow_->show();
  }
  void TearDown() override {
    delete wizard_;
    wizard_ = nullptr;
    SetClassCourseShellHooks({});
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<MsgBox*>(w)) delete w;
    mainWindow_.reset();
  }

  void OpenWizard() {
    delete wizard_;
    wizard_ = NewCreationNavigationForm(mainWindow_.get());
    wizard_->resize(952, 615);
    wizard_->show();
    wizard_->LoadingPage()->StartLoading();
    wizard_->RestartClassCourseCreation();
    ASSERT_WAIT_TRUE(wizard_->LoadingPage()->IsStopped(), 10000);
    ASSERT_WAIT_TRUE(!Child<ComboBoxEx>(wizard_->Page(0), "combo_class_count")->currentText().isEmpty(), 10000);
  }
  // The draft saves the double has received.
  static std::vector<Json::Value> SavesSent() {
    std::vector<Json::Value> posts;
    for (const Json::Value& r : Service().Requests(PATH_COURSE_PLAN_CACHE))
      if (r["method"].asString() == "POST") posts.push_back(r);
    return posts;
  }
  QPushButton* Button(const char* name) { return Child<QPushButton>(wizard_, name); }
  // Next, then the step that follows once the save is answered.
  void NextTo(int step) {
    ASSERT_TRUE(Button("btn_next_step")->isEnabled()) << "on step " << wizard_->CurrentStep();
    QTest::mouseClick(Button("btn_next_step"), Qt::LeftButton);
    ASSERT_WAIT_EQ(wizard_->CurrentStep(), step, 10000);
  }

  std::unique_ptr<QWidget> mainWindow_;
  QWidget* overlay_ = nullptr;
  QWidget* dialog_ = nullptr;
  CreationNavigationFromEx* wizard_ = nullptr;
  std::vector<std::pair<int, int>> switches_;
};

TEST_F(CreationWizardTest, FourStepsSavedLeftResumedAndCreated) {
  OpenWizard();
  StepPageBaseForm* base = wizard_->Page(0);
  // Step 0 shows only "下一步", disabled until everything is filled in.
  EXPECT_FALSE(Button("btn_pre_step")->isVisible());
  EXPECT_FALSE(Button("btn_create")->isVisible());
  EXPECT_FALSE(Button("btn_next_step")->isEnabled());

  Type(Child<QLineEdit>(base, "lineEdit_name"), QString::fromUtf8("周末围棋班"));
  ChooseWithKeys(Child<ComboBoxEx>(base, "combo_class_count"), QStringLiteral("5"));
  Type(Child<QLineEdit>(base, "lineEdit_price"), QStringLiteral("0500"));  // 0 refused
  EXPECT_EQ(Child<QLineEdit>(base, "lineEdit_price")->text(), QStringLiteral("500"));
  EXPECT_EQ(Child<QLabel>(base, "label_unit_price")->text(), QString::fromUtf8("（每节班课售价100.00元/节）"));
  ChooseWithKeys(Child<ComboBoxEx>(base, "combo_people_max"), QStringLiteral("6"));
  ChooseWithKeys(Child<ComboBoxEx>(base, "combo_age_min"), QStringLiteral("6"));
  ChooseWithKeys(Child<ComboBoxEx>(base, "combo_age_max"), QStringLiteral("10"));
  QPlainTextEdit* brief = Child<QPlainTextEdit>(base, "textEdit_brief");
  Type(brief, QString::fromUtf8("短"));
  EXPECT_TRUE(Button("btn_next_step")->isEnabled());

  // Too short a description: the page says so, nothing is saved, the step stays.
  QTest::mouseClick(Button("btn_next_step"), Qt::LeftButton);
  EXPECT_EQ(wizard_->CurrentStep(), 0);
  EXPECT_TRUE(Child<QLabel>(base, "label_err_desc")->isVisible());
  EXPECT_EQ(Child<QLabel>(base, "label_err_desc")->text(), QString::fromUtf8("字数必须在10-300之间↑"));
  Type(brief, QString::fromUtf8("每周三次的围棋课，循序渐进地学习。"));
  NextTo(1);
  EXPECT_EQ(SavesSent().size(), 1u);

  // Step 1: Monday, Wednesday and Friday, two classes a day, from next year's January.
  StepPageBaseForm* time = wizard_->Page(1);
  EXPECT_FALSE(Button("btn_next_step")->isEnabled());
  for (const char* day : {"checkBox_weekday_1", "checkBox_weekday_3", "checkBox_weekday_5"})
    QTest::mouseClick(Child<QCheckBox>(time, day), Qt::LeftButton, {}, QPoint(8, 9));
  ChooseWithKeys(Child<ComboBoxEx>(time, "combo_classes_per_day"), QStringLiteral("2"));
  ComboBoxEx* year = Child<ComboBoxEx>(time, "combo_year");
  ChooseWithKeys(year, QString::number(year->itemText(1).toInt()));
  EXPECT_EQ(Child<ComboBoxEx>(time, "combo_month")->currentText(), QStringLiteral("1"));
  const QString firstDay = Child<ComboBoxEx>(time, "combo_day")->currentText();
  ASSERT_FALSE(firstDay.isEmpty());
  EXPECT_TRUE(Child<QLabel>(time, "label_end_time")->text().startsWith(QString::fromUtf8("(班课结束时间：")));
  NextTo(2);

  // Step 2: five rows named after the course; the teacher renames the first.
  StepPageBaseForm* names = wizard_->Page(2);
  const QList<QLineEdit*> rows = names->findChildren<QLineEdit*>(QStringLiteral("lineEdit_name"));
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[4]->text(), QString::fromUtf8("周末围棋班05"));
  rows[0]->selectAll();
  Type(rows[0], QString::fromUtf8("认识棋盘"));
  NextTo(3);
  EXPECT_TRUE(Button("btn_create")->isVisible());
  EXPECT_FALSE(Button("btn_next_step")->isVisible());
  EXPECT_EQ(Child<QLabel>(wizard_->Page(3), "label_price")->text(), QString::fromUtf8("500元"));
  EXPECT_EQ(Child<QLabel>(wizard_->Page(3), "label_age")->text(), QString::fromUtf8("适合年龄: 6-10岁"));

  // The server holds the draft: leave, open the wizard again, it is all there.
  const Json::Value draft = FetchJson("/__test/class_course")["draft"];
  ASSERT_EQ(draft["coursePlanItemList"].size(), 5u);
  EXPECT_EQ(draft["coursePlanItemList"][0]["title"].asString(), "认识棋盘");
  OpenWizard();
  EXPECT_EQ(wizard_->CurrentStep(), 0);
  EXPECT_EQ(Child<QLineEdit>(wizard_->Page(0), "lineEdit_name")->text(), QString::fromUtf8("周末围棋班"));
  EXPECT_EQ(Child<QLineEdit>(wizard_->Page(0), "lineEdit_price")->text(), QStringLiteral("500"));
  const size_t saves = SavesSent().size();
  NextTo(1);  // unchanged: no save
  EXPECT_TRUE(Child<QCheckBox>(wizard_->Page(1), "checkBox_weekday_3")->isChecked());
  EXPECT_EQ(Child<ComboBoxEx>(wizard_->Page(1), "combo_classes_per_day")->currentText(), QStringLiteral("2"));
  EXPECT_EQ(Child<ComboBoxEx>(wizard_->Page(1), "combo_day")->currentText(), firstDay);
  NextTo(2);
  NextTo(3);
  EXPECT_EQ(SavesSent().size(), saves);

  // Create: cancel first (nothing), then confirm.
  QTest::mouseClick(Button("btn_create"), Qt::LeftButton);
  ASSERT_NE(dialog_, nullptr);
  QTest::mouseClick(Child<QPushButton>(dialog_, "btn_cancel"), Qt::LeftButton);
  EXPECT_FALSE(overlay_->isVisible());
  QTest::mouseClick(Button("btn_create"), Qt::LeftButton);
  QTest::mouseClick(Child<QPushButton>(dialog_, "btn_confirm"), Qt::LeftButton);
  ASSERT_WAIT_EQ(switches_.size(), size_t{1}, 10000);
  EXPECT_EQ(switches_[0], std::make_pair(kClassCourseFormId, kClassCourseSubList));
  EXPECT_EQ(wizard_->CurrentStep(), 0);
  EXPECT_TRUE(Child<QLineEdit>(wizard_->Page(0), "lineEdit_name")->text().isEmpty());
  EXPECT_EQ(Service().Requests(PATH_COURSE_PLAN).size(), 1u);
  const Json::Value courses = FetchJson("/__test/class_course")["courses"];
  const Json::Value made = courses[courses.size() - 1];
  EXPECT_EQ(made["title"].asString(), "周末围棋班");
  EXPECT_EQ(made["status"].asInt(), 2);  // not started
  EXPECT_EQ(made["lessons"].asInt(), 5);
}

TEST_F(CreationWizardTest, RefusedScheduleSendsTheTeacherBackToTheTimeStep) {
  OpenWizard();
  StepPageBaseForm* base = wizard_->Page(0);
  Type(Child<QLineEdit>(base, "lineEdit_name"), QString::fromUtf8("象棋班"));
  Type(Child<QLineEdit>(base, "lineEdit_price"), QStringLiteral("300"));
  ChooseWithKeys(Child<ComboBoxEx>(base, "combo_people_max"), QStringLiteral("4"));
  ChooseWithKeys(Child<ComboBoxEx>(base, "combo_age_max"), QStringLiteral("9"));
  Type(Child<QPlainTextEdit>(base, "textEdit_brief"), QString::fromUtf8("象棋基础与实战，十课入门。"));
  NextTo(1);
  StepPageBaseForm* time = wizard_->Page(1);
  QTest::mouseClick(Child<QCheckBox>(time, "checkBox_weekday_6"), Qt::LeftButton, {}, QPoint(8, 9));
  ComboBoxEx* year = Child<ComboBoxEx>(time, "combo_year");
  ChooseWithKeys(year, year->itemText(1));
  NextTo(2);
  // The server refuses the names' save with a code of the time step.
  ASSERT_EQ(Service().Fetch("POST", std::string("/__test/fault?path=") + PATH_COURSE_PLAN_CACHE + "&kind=body",
                            R"({"code":538,"msg":"上课时间不能早于当前时间","data":null})").status, 200);
  QList<QLineEdit*> rows = wizard_->Page(2)->findChildren<QLineEdit*>(QStringLiteral("lineEdit_name"));
  ASSERT_FALSE(rows.isEmpty());
  Type(rows[0], QStringLiteral("x"));
  QTest::mouseClick(Button("btn_next_step"), Qt::LeftButton);
  ASSERT_WAIT_EQ(wizard_->CurrentStep(), 1, 10000);
  EXPECT_FALSE(ClassCourseCreationManager::GetInstance()->IsSavingCache());
}

}  // namespace
