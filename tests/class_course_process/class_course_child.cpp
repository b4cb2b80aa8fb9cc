// The program run as a child process for the end-to-end test of the teacher's class
// courses. It records each step in the file named by KMV_APP_TRACE (one line each) and,
// once the event loop runs, acts on the windows with the mouse and the keyboard as a
// teacher:
//   signs the demo teacher in on the login window;
//   opens "班课管理" in the left bar and clicks "创建班课";
//   fills the wizard's four steps: the base information (five lessons), Monday,
//   Wednesday and Friday from next January with one class a day, the lesson names
//   (the first renamed); each step is saved as the teacher moves on;
//   leaves for another page and comes back: the wizard shows the saved draft, and goes
//   through its steps again without a save;
//   creates the course after the confirmation and finds it in the "未开课" list;
//   opens its detail from the card: the lessons, the students in their popup (closed
//   again) and the expected income;
//   cancels the course with "取消班课" once the question is answered, and sees the detail
//   reloaded as cancelled;
//   opens the main window's user menu, clicks its log-out entry, answers the exit
//   question and lets the program exit in order.
// With KMV_CLASS_COURSE_SCENARIO=hostile the service is a hostile one (the test sets its
// replies): the teacher opens "班课管理", reads the cards of the first list (their count,
// how each title shows) and the longest stall of the UI thread since the click, then
// logs out.
// Every wait is for a state, with a generous bound: a step that does not come within it
// ends the run with a "failed <what>" line.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <string>

#include "app/main_shadow_form_ex.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "class_course/class_course_cards.h"
#include "class_course/class_course_detail_frame.h"
#include "class_course/class_course_detail_manager.h"
#include "class_course/class_detail_left_frame.h"
#include "class_course/class_detail_right_frame.h"
#include "class_course/classcourse_balance_form.h"
#include "class_course/classcourse_stu_list_form.h"
#include "class_course/course_detail_lessons.h"
#include "class_course/class_course_management_entrance_form.h"
#include "class_course/course_manage_list_forms.h"
#include "class_course/create/combo_box_ex.h"
#include "class_course/create/creation_navigation_form_ex.h"
#include "class_course/create/step_page_base_form.h"
#include "im/ui/message_main_form.h"
#include "im/ui/session_item_form.h"
#include "im/ui/session_list_form.h"
#include "testing/app/child_program.h"
#include "testing/app/child_trace.h"
#include "testing/app/child_ui.h"
#include "testing/app/popup_list_click.h"
#include "testing/app/demo_sign_in.h"
#include "testing/app/screen_picture.h"
#include "ui/loading_page.h"

namespace {

constexpr qint64 kStepBoundMs = 60000;
const char kCourseTitle[] = "周一三五围棋班";
const char kFirstLesson[] = "认识棋盘";
// The demo team whose chat links to its class course.
const char kTeam[] = "31001";
constexpr uint32_t kTeamCourse = 880001;

void Trace(const std::string& line) { child_trace::Write(line); }
std::string Utf8(const QString& text) { return text.toStdString(); }

using child_ui::AnswerMsgBox;
using child_ui::Click;
using child_ui::Shown;
using child_ui::TypeText;

// A picture of the screen into the folder KMV_CLASS_COURSE_PICTURES names (none without
// it), for whoever looks at the run afterwards.
void SavePicture(const char* name) {
  const QString folder = qEnvironmentVariable("KMV_CLASS_COURSE_PICTURES");
  if (folder.isEmpty()) return;
  const QImage picture = screen_picture::ScreenPicture();
  const bool saved = !picture.isNull() && picture.save(folder + "/" + name + ".png", "PNG");
  Trace(std::string("picture ") + name + (saved ? " saved" : " failed"));
}

// Opens a choice list with a click on its box, turns the wheel over it until it shows
// `text` and clicks that text, as the teacher chooses; false when the list never shows
// it or another item is chosen.
bool ChooseWithMouse(ComboBoxEx* combo, const QString& text, const char* picture = nullptr) {
  if (!combo || !combo->isVisible()) return false;
  QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
  QAbstractItemView* list = combo->view();
  QPoint at;
  if (!list->isVisible() || combo->findText(text) < 0) return false;
  if (picture) {
    // The picture shows the list with the text in sight, as the teacher is about to click.
    for (int turn = 0; turn < 200 && !popup_list::ShownAt(list, text, &at); ++turn)
      popup_list::Wheel(list, list->viewport()->rect().center(), -1);
    SavePicture(picture);
  }
  if (!popup_list::ClickText(list, text)) return false;
  return combo->currentText() == text && !list->isVisible();
}

// Steps a choice list down with the keyboard until it shows `text`; false when it never does.
bool ChooseWithKeys(ComboBoxEx* combo, const QString& text) {
  if (!combo) return false;
  for (int i = 0; i < 60 && combo->currentText() != text; ++i) QTest::keyClick(combo, Qt::Key_Down);
  return combo->currentText() == text;
}

class ClassCourseRun {
 public:
  void Start() {
    hostile_ = qgetenv("KMV_CLASS_COURSE_SCENARIO") == "hostile";
    timer_ = new QTimer(qApp);
    QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
    clock_.start();
    timer_->start(20);
  }

 private:
  enum Stage {
    kSignIn,
    kSignedIn,
    kHostileList,
    kPageShown,
    kWizardOpen,
    kPressNext,
    kBaseSaved,
    kTimeSaved,
    kNamesSaved,
    kLeft,
    kBack,
    kBackToWizard,
    kResumed,
    kConfirm,
    kCreated,
    kWaitingList,
    kDetail,
    kStudents,
    kIncome,
    kCancel,
    kCancelQuestion,
    kCancelled,
    kChats,
    kTeamOpened,
    kCourseOfTeam,
    kTeamCourseShown,
    kLogout,
    kDone,
  };

  void Next(Stage stage, const std::string& trace) {
    if (!trace.empty()) Trace(trace);
    stage_ = stage;
    clock_.restart();
  }

  // Past the bound the step failed: the run goes on to the log-out.
  void Late(const std::string& what) {
    if (clock_.elapsed() < kStepBoundMs) return;
    Trace("failed " + what);
    Next(kLogout, "");
  }

  static ClassCourseManagementEntranceForm* Page() {
    MainWindow* main = GetMainWindow();
    return main ? qobject_cast<ClassCourseManagementEntranceForm*>(main->page(kFormClassCourses))
                : nullptr;
  }
  static CreationNavigationFromEx* Wizard() {
    ClassCourseManagementEntranceForm* page = Page();
    return page ? page->Wizard() : nullptr;
  }
  static bool PageShows(int form) {
    MainWindow* main = GetMainWindow();
    return main && main->CurrentStackIndex() == form;
  }
  // An entry of the main window's left bar.
  static QToolButton* LeftBarEntry(const char* name) {
    MainWindow* main = GetMainWindow();
    return Shown<QToolButton>(main, name);
  }
  // The wizard stands on `step` with its data loaded (the base page's choices filled).
  static bool WizardReady(int step) {
    CreationNavigationFromEx* wizard = Wizard();
    if (!wizard || !wizard->isVisible() || !wizard->LoadingPage()->IsStopped()) return false;
    auto* count = wizard->Page(0)->findChild<ComboBoxEx*>(QStringLiteral("combo_class_count"));
    return wizard->CurrentStep() == step && count && !count->currentText().isEmpty();
  }
  bool ClickNext(int step) {
    CreationNavigationFromEx* wizard = Wizard();
    if (!wizard || wizard->CurrentStep() != step) return false;
    return Click(Shown<QPushButton>(wizard, "btn_next_step"));
  }

  bool FillBaseInformation() {
    StepPageBaseForm* base = Wizard()->Page(0);
    auto* name = base->findChild<QLineEdit*>(QStringLiteral("lineEdit_name"));
    auto* price = base->findChild<QLineEdit*>(QStringLiteral("lineEdit_price"));
    auto* brief = base->findChild<QPlainTextEdit*>(QStringLiteral("textEdit_brief"));
    if (!name || !price || !brief) return false;
    TypeText(name, QString::fromUtf8(kCourseTitle));
    TypeText(price, QStringLiteral("500"));
    TypeText(brief, QString::fromUtf8("每周一、三、五的围棋课，从认识棋盘开始循序渐进。"));
    auto combo = [base](const char* n) { return base->findChild<ComboBoxEx*>(QLatin1String(n)); };
    return ChooseWithMouse(combo("combo_class_count"), QStringLiteral("5"), "wizard-list-open") &&
           ChooseWithKeys(combo("combo_people_max"), QStringLiteral("6")) &&
           ChooseWithKeys(combo("combo_age_min"), QStringLiteral("6")) &&
           ChooseWithKeys(combo("combo_age_max"), QStringLiteral("10"));
  }

  bool FillTimes() {
    StepPageBaseForm* time = Wizard()->Page(1);
    for (const char* day : {"checkBox_weekday_1", "checkBox_weekday_3", "checkBox_weekday_5"}) {
      auto* box = time->findChild<QCheckBox*>(QLatin1String(day));
      if (!box) return false;
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 9));
    }
    auto* year = time->findChild<ComboBoxEx*>(QStringLiteral("combo_year"));
    return ChooseWithKeys(time->findChild<ComboBoxEx*>(QStringLiteral("combo_classes_per_day")),
                          QStringLiteral("1")) &&
           year && year->count() > 1 && ChooseWithKeys(year, year->itemText(1));
  }

  QList<QLineEdit*> LessonNameRows() const {
    return Wizard()->Page(2)->findChildren<QLineEdit*>(QStringLiteral("lineEdit_name"));
  }

  // The not-started card of the course made in this run, or null.
  ClassCardFormEx* MadeCard() const {
    ClassCourseManagementEntranceForm* page = Page();
    if (!page) return nullptr;
    for (ClassCardFormEx* card : page->Frame()->List(1)->findChildren<ClassCardFormEx*>()) {
      auto* title = card->findChild<QLabel*>(QStringLiteral("lb_class_name"));
      if (title && title->text() == QString::fromUtf8(kCourseTitle)) return card;
    }
    return nullptr;
  }

  void Tick() {
    switch (stage_) {
      case kSignIn:
        if (demo_sign_in::ClickLogin()) Next(kSignedIn, "login clicked");
        else Late("login page");
        break;
      case kSignedIn:
        if (demo_sign_in::MainWindowStands() &&
            Click(LeftBarEntry("tbtn_course_management"))) {
          Next(hostile_ ? kHostileList : kPageShown, "signed_in class_courses clicked");
          lastTick_.start();
          longestStall_ = 0;
        } else {
          Late("sign-in");
        }
        break;
      case kHostileList: {
        // The UI thread's longest absence between two ticks of this 20 ms timer.
        longestStall_ = std::max(longestStall_, lastTick_.restart());
        if (!PageShows(kFormClassCourses) || Page()->Frame()->List(0)->CardCount() == 0) {
          Late("hostile class-course page");
          break;
        }
        // The list shows its courses on a pool of cards in sight: every shown card counts.
        int shown = 0;
        int plain = 0;
        QString title;
        const auto cards = Page()->Frame()->List(0)->findChildren<ClassCourseBaseItemForm*>();
        for (ClassCourseBaseItemForm* card : cards) {
          auto* label = card->findChild<QLabel*>(QStringLiteral("lb_class_name"));
          if (!label || !card->isVisible()) continue;
          ++shown;
          title = label->text();
          plain += label->textFormat() == Qt::PlainText;
        }
        Next(kLogout, "hostile cards " + std::to_string(Page()->Frame()->List(0)->CardCount()) +
                          " shown " + std::to_string(shown) + " plain titles " +
                          std::to_string(plain) + " longest stall " +
                          std::to_string(longestStall_) + " ms title " + Utf8(title));
        break;
      }
      case kPageShown:
        if (PageShows(kFormClassCourses) && Page()->CurrentPage() == 0 &&
            Page()->Frame()->List(0)->CardCount() > 0 &&
            Click(Shown<QPushButton>(Page()->Frame(), "btn_create")))
          Next(kWizardOpen, "in_progress cards " +
                                std::to_string(Page()->Frame()->List(0)->CardCount()) +
                                " create clicked");
        else
          Late("class-course page");
        break;
      case kWizardOpen:
        if (!WizardReady(0)) {
          Late("wizard");
        } else if (!FillBaseInformation()) {
          Trace("failed base information");
          Next(kLogout, "");
        } else {
          PressNext(0, kBaseSaved, "base information filled next clicked");
        }
        break;
      case kPressNext:
        // The next button is enabled once the page has taken the inputs.
        if (ClickNext(nextFrom_)) Next(afterNext_, afterNextTrace_);
        else Late("next button on step " + std::to_string(nextFrom_));
        break;
      case kBaseSaved:
        if (Wizard()->CurrentStep() != 1) {
          Late("base information save");
        } else if (!FillTimes()) {
          Trace("failed time setting");
          Next(kLogout, "");
        } else {
          PressNext(1, kTimeSaved, "times filled next clicked");
        }
        break;
      case kTimeSaved: {
        if (Wizard()->CurrentStep() != 2) {
          Late("time save");
          break;
        }
        QList<QLineEdit*> rows = LessonNameRows();
        if (rows.isEmpty()) {
          Late("lesson names");
          break;
        }
        rows[0]->setFocus();
        rows[0]->selectAll();
        TypeText(rows[0], QString::fromUtf8(kFirstLesson));
        Trace("lesson names " + std::to_string(rows.size()) + " first " + Utf8(rows[0]->text()) +
              " last " + Utf8(rows.back()->text()));
        PressNext(2, kNamesSaved, "names next clicked");
        break;
      }
      case kNamesSaved:
        if (Wizard()->CurrentStep() == 3 && Click(LeftBarEntry("tbtn_getcase")))
          Next(kLeft, "preview shown left for demands");
        else
          Late("lesson names save");
        break;
      case kLeft:
        if (PageShows(kFormCases) && Click(LeftBarEntry("tbtn_course_management")))
          Next(kBack, "back to class courses");
        else
          Late("demands page");
        break;
      case kBack:
        // The left bar's "班课管理" shows the lists, whatever sub-page was open before.
        if (PageShows(kFormClassCourses) && Page()->CurrentPage() == 0 &&
            Page()->Frame()->isVisible() && Page()->Frame()->List(0)->CardCount() > 0 &&
            Click(Shown<QPushButton>(Page()->Frame(), "btn_create")))
          Next(kBackToWizard, "lists shown again create clicked");
        else
          Late("lists again");
        break;
      case kBackToWizard: {
        if (!PageShows(kFormClassCourses) || !WizardReady(0)) {
          Late("wizard again");
          break;
        }
        auto* name = Wizard()->Page(0)->findChild<QLineEdit*>(QStringLiteral("lineEdit_name"));
        if (!name || name->text().isEmpty()) {
          Late("draft");
          break;
        }
        Trace("draft resumed name " + Utf8(name->text()));
        resumeStep_ = 0;
        PressNext(0, kResumed, "");
        break;
      }
      case kResumed: {
        // Steps 1 and 2 again, unchanged, to the preview.
        CreationNavigationFromEx* wizard = Wizard();
        if (wizard->CurrentStep() == 3) {
          QPushButton* create = Shown<QPushButton>(wizard, "btn_create");
          QList<QLineEdit*> rows = LessonNameRows();
          Trace("resumed preview lessons " + std::to_string(rows.size()) + " first " +
                (rows.isEmpty() ? std::string() : Utf8(rows[0]->text())));
          if (Click(create)) Next(kConfirm, "create clicked");
          else Late("create button");
        } else if (wizard->CurrentStep() > resumeStep_) {
          resumeStep_ = wizard->CurrentStep();
          PressNext(resumeStep_, kResumed, "");
        } else {
          Late("resumed steps");
        }
        break;
      }
      case kConfirm: {
        MainWindow* main = GetMainWindow();
        QWidget* overlay = main ? main->shadowForm() : nullptr;
        if (overlay && overlay->isVisible() && Click(Shown<QPushButton>(overlay, "btn_confirm")))
          Next(kCreated, "creation confirmed");
        else
          Late("confirm dialog");
        break;
      }
      case kCreated:
        if (PageShows(kFormClassCourses) && Page()->CurrentPage() == 0 &&
            Click(Shown<QToolButton>(Page()->Frame(), "tbtn_unstarted")))
          Next(kWaitingList, "course created waiting tab clicked");
        else
          Late("creation");
        break;
      case kWaitingList:
        if (ClassCardFormEx* card = MadeCard()) {
          madeId_ = card->CourseId();
          Trace("waiting list shows " + std::string(kCourseTitle) + " id " +
                std::to_string(madeId_));
          WatchAnswers();
          QTest::mousePress(card, Qt::LeftButton);
          Next(kDetail, "card pressed");
        } else {
          Late("waiting list");
        }
        break;
      case kDetail: {
        ClassCourseDetailMainFrameFormEx* detail = Page()->Detail();
        if (Page()->CurrentPage() != 1 || detail->CourseIdShown() != madeId_) {
          Late("detail");
          break;
        }
        const QList<CourseListItemFormEx*> rows = detail->LeftFrame()->LessonList()->Rows();
        auto* title = rows.isEmpty() ? nullptr : rows[0]->findChild<QLabel*>("lb_title");
        Trace("detail shown state " + Utf8(detail->StateWord()) + " lessons " +
              std::to_string(rows.size()) + " first " + (title ? Utf8(title->text()) : ""));
        studentAnswers_ = 0;
        if (Click(Shown<QPushButton>(detail->RightFrame(), "btn_stu_list")))
          Next(kStudents, "students clicked");
        else
          Late("students button");
        break;
      }
      case kStudents: {
        QWidget* overlay = GetMainWindow()->shadowForm();
        auto* list = qobject_cast<ClasscourseStuListFormEx*>(
            GetMainWindow()->shadowForm()->contentWidget());
        if (!overlay->isVisible() || !list || studentAnswers_ == 0) {
          Late("student list");
          break;
        }
        Trace("students rows " + std::to_string(list->RowCount()));
        SavePicture("detail-students");
        if (Click(Shown<QPushButton>(list, "btn_close"))) Next(kIncome, "students closed");
        else Late("student list close");
        break;
      }
      case kIncome: {
        // A course not started shows its expected income (price times buyers); the
        // income's details open only once lessons were given.
        ClassDetailRightFrameFormEx* right = Page()->Detail()->RightFrame();
        auto* income = right->findChild<QLabel*>(QStringLiteral("lb_incoming"));
        if (GetMainWindow()->shadowForm()->isVisible() || !income || !income->isVisible()) {
          Late("income");
          break;
        }
        Next(kCancel, "income shown " + Utf8(income->text()) + " details " +
                          (Shown<QPushButton>(right, "btn_incoming_detail") ? "shown" : "hidden"));
        break;
      }
      case kCancel:
        if (Click(Shown<QPushButton>(Page()->Detail()->RightFrame(), "btn_cancel")))
          Next(kCancelQuestion, "cancel clicked");
        else
          Late("cancel button");
        break;
      case kCancelQuestion:
        detailAnswers_ = 0;
        if (AnswerMsgBox(QString::fromUtf8("确定要取消当前班课吗？"), QString::fromUtf8("确定")))
          Next(kCancelled, "cancel confirmed");
        else
          Late("cancel question");
        break;
      case kCancelled: {
        // The page reloads the detail after the cancel: the course now reads cancelled.
        const ClassCourseDetailInfo info =
            ClassCourseDetailManager::GetInstance()->GetDetailInfo(madeId_);
        if (detailAnswers_ > 0 && info.status == 7 &&
            Shown<QPushButton>(Page()->Detail()->RightFrame(), "btn_delete"))
          Next(kChats, "detail reloaded status 7 delete shown");
        else
          Late("cancelled detail");
        break;
      }
      case kChats:
        // A team's chat names its class course: its link opens that course's detail.
        if (Click(LeftBarEntry("tbtn_message"))) Next(kTeamOpened, "chats clicked");
        else Late("chats entry");
        break;
      case kTeamOpened: {
        MessageMainForm* chat = GetMainWindow()->findChild<MessageMainForm*>();
        QWidget* row = chat && chat->isVisible() ? chat->session_list()->FindRow(kTeam) : nullptr;
        if (!row) {
          Late("team row");
          break;
        }
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
        detailAnswers_ = 0;
        Next(kCourseOfTeam, "team clicked");
        break;
      }
      case kCourseOfTeam: {
        MessageMainForm* chat = GetMainWindow()->findChild<MessageMainForm*>();
        if (!chat || !chat->class_detail_button()->isVisible()) {
          Late("course link");
          break;
        }
        Click(chat->class_detail_button());
        Next(kTeamCourseShown, "course link clicked");
        break;
      }
      case kTeamCourseShown: {
        ClassCourseDetailMainFrameFormEx* detail = Page()->Detail();
        if (PageShows(kFormClassCourses) && Page()->CurrentPage() == 1 &&
            detail->CourseIdShown() == kTeamCourse) {
          Next(kLogout, "team course detail shown " + std::to_string(detail->CourseIdShown()) +
                            " " + Utf8(detail->LeftFrame()->findChild<QLabel*>("lb_class_name")->text()));
        } else {
          Late("team course detail");
        }
        break;
      }
      case kLogout:
        logOut_.Tick();
        break;
      case kDone:
        break;
    }
  }

  // Observes the detail manager's answers only: a popup has its data once one came.
  void WatchAnswers() {
    ClassCourseDetailManager* manager = ClassCourseDetailManager::GetInstance();
    QObject::connect(manager, &ClassCourseDetailManager::SignalGotStuList, qApp,
                     [this](unsigned id) { studentAnswers_ += id == madeId_; });
    QObject::connect(manager, &ClassCourseDetailManager::SignalGotDetailInfo, qApp,
                     [this](unsigned id) { detailAnswers_ += id == madeId_; });
  }

  void PressNext(int from, Stage after, const std::string& trace) {
    nextFrom_ = from;
    afterNext_ = after;
    afterNextTrace_ = trace;
    Next(kPressNext, "");
  }

  QTimer* timer_ = nullptr;
  QElapsedTimer clock_;
  bool hostile_ = false;
  QElapsedTimer lastTick_;
  qint64 longestStall_ = 0;
  Stage stage_ = kSignIn;
  child_ui::LogOut logOut_{kStepBoundMs, [this] {
    Next(kDone, "");
    timer_->stop();
  }};
  int resumeStep_ = 0;
  int nextFrom_ = 0;
  Stage afterNext_ = kDone;
  std::string afterNextTrace_;
  uint32_t madeId_ = 0;
  int studentAnswers_ = 0;
  int detailAnswers_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  static ClassCourseRun run;
  return child_program::Run(argc, argv, [] { run.Start(); });
}
