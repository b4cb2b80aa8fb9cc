// The creation wizard driven as the teacher drives it (keys and clicks through QTest)
// against the local service double: four steps, saved step by step, left and resumed
// from the server's draft, created after the confirmation, then listed as not started.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "api/endpoint_table.h"
#include "class_course/create/class_course_creation_manager.h"
#include "class_course/create/class_course_preview_form_ex.h"
#include "class_course/create/class_course_shell_hooks.h"
#include "class_course/create/combo_box_ex.h"
#include "class_course/create/creation_navigation_form_ex.h"
#include "class_course/create/step_page_base_form.h"
#include "class_course_service_suite.h"
#include "ui/loading_page.h"
#include "ui/msg_box.h"
#include "support/wait_for.h"
#include "testing/app/popup_list_click.h"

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

// The popup of a choice list, once it shows.
QWidget* OpenPopup(ComboBoxEx* combo) {
  QWidget* popup = combo->view()->window();
  return popup != combo->window() && popup->isVisible() ? popup : nullptr;
}

// Opens the list with a click on its box, checks that its items show, turns the wheel over
// the list until it shows `text`, and clicks that text, as the teacher chooses.
void ChooseWithMouse(ComboBoxEx* combo, const QString& text) {
  const std::string name = combo->objectName().toStdString();
  ASSERT_TRUE(combo->isVisible()) << name;
  QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
  ASSERT_WAIT_TRUE(OpenPopup(combo) != nullptr, 5000);
  QAbstractItemView* list = combo->view();
  // The list itself shows, with its items: not an empty white box.
  ASSERT_TRUE(list->isVisible()) << name;
  ASSERT_GE(combo->findText(text), 0) << name << " has no " << text.toStdString();
  ASSERT_TRUE(popup_list::ClickText(list, text)) << name << " never shows " << text.toStdString();
  ASSERT_WAIT_TRUE(OpenPopup(combo) == nullptr, 5000);
  EXPECT_EQ(combo->currentText(), text) << name;
}

class CreationWizardTest : public cctest::ClassCourseServiceSuite {
 protected:
  void SetUp() override {
    // The process that offers 0 lessons runs that test alone.
    if (std::getenv("KMV_WIZARD_ZERO_LESSONS") &&
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) !=
            "LessonCountsTheScheduleCannotHoldAreRefusedAtTheFirstStep")
      GTEST_SKIP() << "this process offers 0 lessons";
    ClassCourseServiceSuite::SetUp();
    RegisterMetaTypesOnce();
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
    if (!zone_.empty()) {
      if (zone_ == "-")
        unsetenv("TZ");
      else
        setenv("TZ", zone_.c_str(), 1);
      tzset();
    }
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

  // Runs the rest of the test under another time zone (restored at the end).
  void SetZone(const char* zone) {
    if (zone_.empty()) zone_ = std::getenv("TZ") ? std::getenv("TZ") : "-";
    setenv("TZ", zone, 1);
    tzset();
  }
  // Step 0 filled in with the mouse and keys, then on to step 1.
  void FillBaseInfo(const QString& name, const QString& lessons,
                    const QString& brief = QString::fromUtf8("象棋基础与实战，十课入门。")) {
    StepPageBaseForm* base = wizard_->Page(0);
    Type(Child<QLineEdit>(base, "lineEdit_name"), name);
    ChooseWithMouse(Child<ComboBoxEx>(base, "combo_class_count"), lessons);
    Type(Child<QLineEdit>(base, "lineEdit_price"), QStringLiteral("300"));
    ChooseWithMouse(Child<ComboBoxEx>(base, "combo_people_max"), QStringLiteral("4"));
    ChooseWithMouse(Child<ComboBoxEx>(base, "combo_age_max"), QStringLiteral("9"));
    Type(Child<QPlainTextEdit>(base, "textEdit_brief"), brief);
  }
  // A fresh wizard taken to step 2 (the lesson names) with the mouse and keys: step 0
  // filled in with five lessons and `brief`, on step 1 Wednesdays from next year's first day.
  void OpenAtTheNamesStep(const QString& brief = QString::fromUtf8("象棋基础与实战，十课入门。")) {
    ASSERT_NO_FATAL_FAILURE(OpenWizard());
    FillBaseInfo(QString::fromUtf8("象棋班"), QStringLiteral("5"), brief);
    ASSERT_NO_FATAL_FAILURE(NextTo(1));
    StepPageBaseForm* time = wizard_->Page(1);
    QTest::mouseClick(Child<QCheckBox>(time, "checkBox_weekday_3"), Qt::LeftButton, {}, QPoint(8, 9));
    ComboBoxEx* year = Child<ComboBoxEx>(time, "combo_year");
    ChooseWithMouse(year, year->itemText(1));
    ASSERT_NO_FATAL_FAILURE(NextTo(2));
  }

  std::string zone_;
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

// Every kind of choice list opens with its items under the mouse, and a click on an item
// chooses it: lesson count, student numbers, ages, classes a day, the date and class times.
TEST_F(CreationWizardTest, EveryChoiceListOpensWithItsItemsAndTakesAClick) {
  OpenWizard();
  StepPageBaseForm* base = wizard_->Page(0);
  ChooseWithMouse(Child<ComboBoxEx>(base, "combo_class_count"), QStringLiteral("8"));
  ChooseWithMouse(Child<ComboBoxEx>(base, "combo_people_min"), QStringLiteral("2"));
  ChooseWithMouse(Child<ComboBoxEx>(base, "combo_people_max"), QStringLiteral("10"));
  ChooseWithMouse(Child<ComboBoxEx>(base, "combo_age_min"), QStringLiteral("5"));
  ChooseWithMouse(Child<ComboBoxEx>(base, "combo_age_max"), QStringLiteral("16"));
  Type(Child<QLineEdit>(base, "lineEdit_name"), QString::fromUtf8("周末围棋班"));
  Type(Child<QLineEdit>(base, "lineEdit_price"), QStringLiteral("800"));
  Type(Child<QPlainTextEdit>(base, "textEdit_brief"), QString::fromUtf8("每周三次的围棋课，循序渐进地学习。"));
  NextTo(1);
  StepPageBaseForm* time = wizard_->Page(1);
  QTest::mouseClick(Child<QCheckBox>(time, "checkBox_weekday_2"), Qt::LeftButton, {}, QPoint(8, 9));
  ChooseWithMouse(Child<ComboBoxEx>(time, "combo_classes_per_day"), QStringLiteral("2"));
  ComboBoxEx* year = Child<ComboBoxEx>(time, "combo_year");
  ChooseWithMouse(year, year->itemText(1));
  ChooseWithMouse(Child<ComboBoxEx>(time, "combo_month"), QStringLiteral("6"));
  ComboBoxEx* day = Child<ComboBoxEx>(time, "combo_day");
  ASSERT_GE(day->count(), 2);
  ChooseWithMouse(day, day->itemText(1));
  ComboBoxEx* hour = nullptr;
  for (ComboBoxEx* c : time->findChildren<ComboBoxEx*>(QStringLiteral("combo_start_hour")))
    if (c->isVisible()) {
      hour = c;
      break;
    }
  ASSERT_NE(hour, nullptr);
  ChooseWithMouse(hour, QStringLiteral("7"));
  NextTo(2);
  const Json::Value lessons = FetchJson("/__test/class_course")["draft"]["coursePlanItemList"];
  ASSERT_EQ(lessons.size(), 8u);
  const QDateTime first = QDateTime::fromSecsSinceEpoch(lessons[0]["gmtBegin"].asInt64());
  EXPECT_EQ(first.date(), QDate(year->itemText(1).toInt(), 6, day->itemText(1).toInt()));
  EXPECT_EQ(first.time().hour(), 7);
}

// Where the text of each item of an open popup sits: the horizontal middle of its ink,
// less the middle of the item, in pixels (0: centred).
int ItemInkOffset(QAbstractItemView* list, int row) {
  const QRect item = list->visualRect(list->model()->index(row, 0));
  const QImage shot = list->viewport()->grab().toImage();
  const double ratio = shot.width() / static_cast<double>(list->viewport()->width());
  int left = -1;
  int right = -1;
  for (int x = item.left(); x <= item.right(); ++x)
    for (int y = item.top(); y <= item.bottom(); ++y) {
      const QPoint p(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
      if (!shot.rect().contains(p) || qGray(shot.pixel(p)) > 160) continue;
      if (left < 0) left = x;
      right = x;
      break;
    }
  if (left < 0) return 1000;  // no text at all
  return (left + right + 1) / 2 - (item.left() + item.right() + 1) / 2;
}

// Every choice list of the first two steps, the class times' too (a class row is made once
// the page shows), opens with its items' texts in the middle of the popup, each once, on
// rows of the lists' own height: a popup the lists' style did not reach lays its rows out
// at the font's height and draws each item's own text beside its label.
TEST_F(CreationWizardTest, EveryChoiceListCentresItsItems) {
  OpenWizard();
  FillBaseInfo(QString::fromUtf8("象棋班"), QStringLiteral("5"));
  auto checkPage = [](StepPageBaseForm* page, int* checked) {
    for (ComboBoxEx* combo : page->findChildren<ComboBoxEx*>()) {
      if (!combo->isVisible() || combo->count() == 0) continue;
      const std::string name = combo->objectName().toStdString();
      SCOPED_TRACE(name);
      QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
      ASSERT_WAIT_TRUE(OpenPopup(combo) != nullptr, 5000);
      QAbstractItemView* list = combo->view();
      QApplication::processEvents();
      for (int row = 0; row < std::min(3, combo->count()); ++row) {
        EXPECT_EQ(list->visualRect(list->model()->index(row, 0)).height(), 30) << "item " << row;
        EXPECT_LE(std::abs(ItemInkOffset(list, row)), 2) << "item " << row;
      }
      QTest::keyClick(list, Qt::Key_Escape);
      ASSERT_WAIT_TRUE(OpenPopup(combo) == nullptr, 5000);
      ++*checked;
    }
  };
  int checked = 0;
  checkPage(wizard_->Page(0), &checked);
  EXPECT_GE(checked, 5);
  NextTo(1);
  StepPageBaseForm* time = wizard_->Page(1);
  QTest::mouseClick(Child<QCheckBox>(time, "checkBox_weekday_3"), Qt::LeftButton, {}, QPoint(8, 9));
  checked = 0;
  checkPage(time, &checked);
  EXPECT_GE(checked, 8) << "the start date, the classes a day and a class row's four";
}

// Every choice list of the first two steps, once turned with the wheel, chooses the text
// the teacher clicks in it, its last row included; opened again, it shows each row's own
// text from its first row on.
TEST_F(CreationWizardTest, AWheeledChoiceListChoosesTheTextClicked) {
  OpenWizard();
  FillBaseInfo(QString::fromUtf8("象棋班"), QStringLiteral("5"));
  NextTo(1);
  StepPageBaseForm* time = wizard_->Page(1);
  QTest::mouseClick(Child<QCheckBox>(time, "checkBox_weekday_3"), Qt::LeftButton, {}, QPoint(8, 9));
  auto open = [](ComboBoxEx* combo) {
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
    return OpenPopup(combo) != nullptr;
  };
  // The texts of the rows wholly in sight, top to bottom, as the list shows them.
  auto textsInSight = [](QAbstractItemView* list) {
    QStringList texts;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      const QRect rect = list->visualRect(list->model()->index(row, 0));
      if (list->viewport()->rect().contains(rect))
        texts << popup_list::ShownText(list, rect.center());
    }
    return texts;
  };
  auto checkPage = [&](StepPageBaseForm* page, int* wheeled) {
    for (ComboBoxEx* combo : page->findChildren<ComboBoxEx*>()) {
      if (!combo->isVisible() || combo->count() == 0) continue;
      SCOPED_TRACE(combo->objectName().toStdString());
      QAbstractItemView* list = combo->view();
      const QPoint middle = list->viewport()->rect().center();
      // A turn of the wheel, then a click on the text in the middle of those in sight.
      ASSERT_TRUE(open(combo));
      const int top = list->verticalScrollBar()->value();
      popup_list::Wheel(list, middle, -1);
      *wheeled += list->verticalScrollBar()->value() != top;
      const QStringList shown = textsInSight(list);
      ASSERT_FALSE(shown.isEmpty());
      const QString chosen = shown.at(shown.size() / 2);
      QPoint at;
      ASSERT_TRUE(popup_list::ShownAt(list, chosen, &at));
      ASSERT_TRUE(popup_list::ClickAt(list, at));
      ASSERT_WAIT_TRUE(OpenPopup(combo) == nullptr, 5000);
      EXPECT_EQ(combo->currentText(), chosen);
      // The last row, reached with the wheel.
      ASSERT_TRUE(open(combo));
      const QString last = combo->itemText(combo->count() - 1);
      ASSERT_TRUE(popup_list::ClickText(list, last)) << last.toStdString();
      ASSERT_WAIT_TRUE(OpenPopup(combo) == nullptr, 5000);
      EXPECT_EQ(combo->currentText(), last);
      // Opened again: from the first row, every row in sight shows its own text.
      ASSERT_TRUE(open(combo));
      QStringList own;
      for (int row = 0; row < textsInSight(list).size(); ++row) own << combo->itemText(row);
      EXPECT_EQ(textsInSight(list), own);
      EXPECT_EQ(list->indexAt(QPoint(middle.x(), 1)).row(), 0) << "opens at its first row";
      QTest::keyClick(list, Qt::Key_Escape);
      ASSERT_WAIT_TRUE(OpenPopup(combo) == nullptr, 5000);
    }
  };
  int wheeled = 0;
  checkPage(time, &wheeled);
  // The start date's lists depend on today; a class row's hours always outgrow the popup.
  EXPECT_GE(wheeled, 2) << "a class row's start and end hours scroll";
  QTest::mouseClick(Button("btn_pre_step"), Qt::LeftButton);
  ASSERT_WAIT_EQ(wizard_->CurrentStep(), 0, 10000);
  wheeled = 0;
  checkPage(wizard_->Page(0), &wheeled);
  EXPECT_GE(wheeled, 5) << "the lesson count, the numbers of students and the ages scroll";
}

// The wizard's own edges: a name of blanks and a course without lessons are refused at
// the first step with a message; nothing is saved.
TEST_F(CreationWizardTest, ABlankNameIsRefusedAtTheFirstStep) {
  OpenWizard();
  FillBaseInfo(QStringLiteral("   "), QStringLiteral("5"));
  StepPageBaseForm* base = wizard_->Page(0);
  ASSERT_TRUE(Button("btn_next_step")->isEnabled());
  QTest::mouseClick(Button("btn_next_step"), Qt::LeftButton);
  EXPECT_EQ(wizard_->CurrentStep(), 0);
  EXPECT_TRUE(Child<QLabel>(base, "label_err_class_name")->isVisible());
  EXPECT_EQ(Child<QLabel>(base, "label_err_class_name")->text(), QString::fromUtf8("*不可为空"));
  EXPECT_TRUE(SavesSent().empty());
  // Blanks around a name are fine.
  Child<QLineEdit>(base, "lineEdit_name")->clear();
  Type(Child<QLineEdit>(base, "lineEdit_name"), QString::fromUtf8(" 象棋班"));
  NextTo(1);
  EXPECT_TRUE(Child<QLabel>(base, "label_err_class_name")->isHidden());
}

// Runs only as its own ctest entry (its own process): the service's config then offers
// courses of 0 and of 1,500 lessons from the first request on. Neither can be laid out
// by the time step: both are refused at the step where they are chosen, with a message,
// and nothing is saved.
TEST_F(CreationWizardTest, LessonCountsTheScheduleCannotHoldAreRefusedAtTheFirstStep) {
  if (!std::getenv("KMV_WIZARD_ZERO_LESSONS")) GTEST_SKIP() << "runs as its own ctest entry";
  const std::string config =
      std::string(R"({"code":0,"msg":"","data":{"titleMin":2,"titleMax":20,"descMin":10,"descMax":300,)") +
      R"("totalAmountMin":100,"totalAmountMax":1000000,"curTime":)" +
      std::to_string(QDateTime::currentSecsSinceEpoch()) +
      R"(,"totalRange":[0,1500,5],"numRange":[1,2,3,4,5,6],"ageRange":[4,5,6,7,8,9,10]}})";
  ASSERT_EQ(Service().Fetch("POST", std::string("/__test/fault?path=") + PATH_COURSE_PLAN_CONFIG + "&kind=body",
                            config).status, 200);
  OpenWizard();
  FillBaseInfo(QString::fromUtf8("象棋班"), QStringLiteral("0"));
  StepPageBaseForm* base = wizard_->Page(0);
  struct Case {
    const char* count;
    const char* message;
  };
  for (const Case& c : {Case{"0", "*至少一节课"}, Case{"1500", "*最多1000节课"}}) {
    SCOPED_TRACE(c.count);
    ChooseWithMouse(Child<ComboBoxEx>(base, "combo_class_count"), QString::fromLatin1(c.count));
    QTest::mouseClick(Button("btn_next_step"), Qt::LeftButton);
    EXPECT_EQ(wizard_->CurrentStep(), 0);
    EXPECT_TRUE(Child<QLabel>(base, "label_err_class_count")->isVisible());
    EXPECT_EQ(Child<QLabel>(base, "label_err_class_count")->text(), QString::fromUtf8(c.message));
    EXPECT_TRUE(SavesSent().empty());
  }
  ChooseWithMouse(Child<ComboBoxEx>(base, "combo_class_count"), QStringLiteral("5"));
  NextTo(1);
  EXPECT_TRUE(Child<QLabel>(base, "label_err_class_count")->isHidden());
}

// Under a zone whose clock skips 23:00 to 24:00 on Saturday 27 March 2027, a Saturday
// 23:00 class from that day is refused with the day and the time; nothing of the time
// step is saved, and an hour that exists goes through.
TEST_F(CreationWizardTest, AClassTimeTheClockSkipsIsRefusedWithAMessage) {
  OpenWizard();
  ComboBoxEx* year = Child<ComboBoxEx>(wizard_->Page(1), "combo_year");
  if (year->findText(QStringLiteral("2027")) < 0) GTEST_SKIP() << "the service's year lists no 2027";
  SetZone("America/Nuuk");
  FillBaseInfo(QString::fromUtf8("象棋班"), QStringLiteral("5"));
  NextTo(1);
  const size_t saves = SavesSent().size();
  StepPageBaseForm* time = wizard_->Page(1);
  QTest::mouseClick(Child<QCheckBox>(time, "checkBox_weekday_6"), Qt::LeftButton, {}, QPoint(8, 9));
  ChooseWithMouse(year, QStringLiteral("2027"));
  ChooseWithMouse(Child<ComboBoxEx>(time, "combo_month"), QStringLiteral("3"));
  ChooseWithMouse(Child<ComboBoxEx>(time, "combo_day"), QStringLiteral("27"));
  ChooseWithMouse(Child<ComboBoxEx>(time, "combo_classes_per_day"), QStringLiteral("1"));
  auto visible = [time](const char* name) -> ComboBoxEx* {
    for (ComboBoxEx* c : time->findChildren<ComboBoxEx*>(QString::fromLatin1(name)))
      if (c->isVisible()) return c;
    return nullptr;
  };
  ASSERT_NE(visible("combo_start_hour"), nullptr);
  ChooseWithMouse(visible("combo_start_hour"), QStringLiteral("23"));
  ChooseWithMouse(visible("combo_start_minute"), QStringLiteral("00"));
  ChooseWithMouse(visible("combo_end_hour"), QStringLiteral("23"));
  ChooseWithMouse(visible("combo_end_minute"), QStringLiteral("45"));
  QTest::mouseClick(Button("btn_next_step"), Qt::LeftButton);
  EXPECT_EQ(wizard_->CurrentStep(), 1);
  QLabel* error = Child<QLabel>(time, "label_err_time");
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(), QString::fromUtf8("*第1节课时间设置有误: 2027年3月27日当地时钟跳过23:00（夏令时），请换一个时间"));
  EXPECT_EQ(SavesSent().size(), saves);
  // 22:00 to 22:45 exists: saved as that wall-clock time.
  ChooseWithMouse(visible("combo_start_hour"), QStringLiteral("22"));
  ChooseWithMouse(visible("combo_end_hour"), QStringLiteral("22"));
  NextTo(2);
  const Json::Value lessons = FetchJson("/__test/class_course")["draft"]["coursePlanItemList"];
  ASSERT_EQ(lessons.size(), 5u);
  const QDateTime first = QDateTime::fromSecsSinceEpoch(lessons[0]["gmtBegin"].asInt64(), Qt::UTC);
  EXPECT_EQ(first, QDateTime(QDate(2027, 3, 28), QTime(0, 0), Qt::UTC)) << "22:00 at UTC-2";
}

// Going back keeps what the teacher typed on a step without saving it, and going forward
// again brings it back (the local draft), while the saved steps stay as they were.
TEST_F(CreationWizardTest, ThePreviousStepKeepsTheUnsavedEditsOfAStep) {
  ASSERT_NO_FATAL_FAILURE(OpenAtTheNamesStep());
  StepPageBaseForm* time = wizard_->Page(1);
  const size_t saves = SavesSent().size();
  QList<QLineEdit*> rows = wizard_->Page(2)->findChildren<QLineEdit*>(QStringLiteral("lineEdit_name"));
  ASSERT_EQ(rows.size(), 5);
  rows[1]->selectAll();
  Type(rows[1], QString::fromUtf8("吃子"));
  // Back to the times: the renamed lesson is kept aside, not saved.
  QTest::mouseClick(Button("btn_pre_step"), Qt::LeftButton);
  ASSERT_EQ(wizard_->CurrentStep(), 1);
  EXPECT_EQ(SavesSent().size(), saves);
  // A day added here, then back to the first step and forward: the day is still there.
  QTest::mouseClick(Child<QCheckBox>(time, "checkBox_weekday_5"), Qt::LeftButton, {}, QPoint(8, 9));
  QTest::mouseClick(Button("btn_pre_step"), Qt::LeftButton);
  ASSERT_EQ(wizard_->CurrentStep(), 0);
  NextTo(1);
  EXPECT_TRUE(Child<QCheckBox>(time, "checkBox_weekday_5")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(time, "checkBox_weekday_3")->isChecked());
  EXPECT_EQ(SavesSent().size(), saves) << "nothing changed on the first step";
  // Removing the added day again leaves the saved times: on to the names, kept as typed.
  QTest::mouseClick(Child<QCheckBox>(time, "checkBox_weekday_5"), Qt::LeftButton, {}, QPoint(8, 9));
  NextTo(2);
  rows = wizard_->Page(2)->findChildren<QLineEdit*>(QStringLiteral("lineEdit_name"));
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[1]->text(), QString::fromUtf8("吃子"));
  EXPECT_EQ(rows[0]->text(), QString::fromUtf8("象棋班01"));
}

// The preview: the period in its three forms, and the price line with its title and
// sign, kept in view beside a description of one unbroken 300-letter word.
TEST_F(CreationWizardTest, PreviewShowsThePeriodAndThePriceBesideALongDescription) {
  auto at = [](int y, int m, int d) {
    return static_cast<int64_t>(QDateTime(QDate(y, m, d), QTime(12, 0)).toSecsSinceEpoch());
  };
  struct Period {
    int64_t today, begin, end;
    const char* text;
  };
  const Period periods[] = {
      {at(2026, 12, 14), at(2026, 12, 20), at(2027, 1, 31), "课程时间: 2026年12月20日 - 2027年1月31日"},
      {at(2026, 12, 14), at(2027, 2, 1), at(2027, 3, 8), "课程时间: 2027年2月1日 - 3月8日"},
      {at(2027, 1, 5), at(2027, 2, 1), at(2027, 3, 8), "课程时间: 2月1日 - 3月8日"},
  };
  for (const Period& p : periods)
    EXPECT_EQ(ClassCoursePreviewFormEx::PeriodText(p.today, p.begin, p.end).toStdString(), p.text);

  ASSERT_NO_FATAL_FAILURE(OpenAtTheNamesStep(QString(300, QLatin1Char('w'))));
  NextTo(3);
  StepPageBaseForm* preview = wizard_->Page(3);
  QLabel* price = Child<QLabel>(preview, "label_price");
  EXPECT_EQ(price->text(), QString::fromUtf8("300元"));
  EXPECT_EQ(Child<QLabel>(preview, "label_price_title")->text(), QString::fromUtf8("课程售价:"));
  EXPECT_EQ(Child<QLabel>(preview, "label_yuan_sign")->text(), QString::fromUtf8("¥"));
  // The whole line, price included, lies inside the page's visible width.
  QApplication::processEvents();
  QWidget* viewport = price->parentWidget()->parentWidget();
  const QRect shown = viewport->rect();
  for (const char* name : {"label_time", "label_price_title", "label_yuan_sign", "label_price"}) {
    QLabel* label = Child<QLabel>(preview, name);
    const QRect r(label->mapTo(viewport, QPoint(0, 0)), label->size());
    EXPECT_TRUE(shown.contains(r)) << name << " at " << r.x() << "+" << r.width() << " of " << shown.width();
  }
  QLabel* desc = Child<QLabel>(preview, "label_desc_detail");
  EXPECT_LE(desc->width(), shown.width());
  EXPECT_GT(desc->height(), 3 * desc->fontMetrics().height()) << "the word wraps";
  QString plain = desc->text();
  plain.remove(QChar(0x200B));
  EXPECT_EQ(plain, QStringLiteral("    ") + QString(300, QLatin1Char('w')));
}

}  // namespace
