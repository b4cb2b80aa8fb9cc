// The program run as a child process for the end-to-end test of the manual import from
// the library page. It records each step in the file named by KMV_APP_TRACE (one line
// each) and, once the event loop runs, acts on the windows with the mouse and the
// keyboard as a teacher (through the X server where the program runs on one):
//   signs the demo teacher in on the login window;
//   opens "棋谱管理" in the left bar, the library's new-item menu and "导入棋谱文件" in it:
//   Qt's file dialog opens, and the child traces what it reads on it; with the menu open
//   and with the file dialog, it traces how the library's header card's shadow on the
//   screen differs from the page before the menu opened;
//   types the paths of a good and a broken game file of the teacher's subject (in
//   KMV_IMPORT_GAMES) into the dialog and opens them; waits for the import dialog's
//   outcome;
//   opens the failed files with "点击查看失败文件", traces whether their list moved while it
//   was shown, and closes the list with its close button;
//   opens the import's file dialog again, in the games' folder, traces it with the files it
//   lists and cancels it;
//   logs out and lets the program exit in order.
// With KMV_SCREENSHOT_DIR set, pictures of the screen go there: the library before and
// with its new-item menu, the file dialogs, the import's outcome, the failed files over the
// main window. A step that does not come within its bound ends the
// run with a "failed <what>" line.
#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "login/login_user_info.h"
#include "manual/ui/folder_pop_up_form.h"
#include "manual/ui/leading_in_form.h"
#include "manual/ui/load_failed_form.h"
#include "manual/ui/main_chess_manual_form.h"
#include "testing/app/child_program.h"
#include "testing/app/child_steps.h"
#include "testing/app/child_trace.h"
#include "testing/app/demo_sign_in.h"
#include "testing/app/file_dialog_ui.h"
#include "testing/app/screen_picture.h"
#include "testing/app/x_input.h"

namespace {

constexpr qint64 kStepBoundMs = 60000;

using child_steps::Step;

MainChessManualForm* Library() {
  MainWindow* main = GetMainWindow();
  return main ? main->findChild<MainChessManualForm*>() : nullptr;
}

// The import dialog, which the main window's dimming hosts.
LeadingInForm* ImportDialog() {
  MainWindow* main = GetMainWindow();
  return main ? main->findChild<LeadingInForm*>() : nullptr;
}

void Screenshot(const QString& name) {
  const QString dir = demo_sign_in::EnvText("KMV_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  const bool saved = screen_picture::ScreenPicture().save(dir + "/" + name + ".png", "PNG");
  child_trace::Write("screenshot " + name.toStdString() + (saved ? " saved" : " failed"));
}

// The library's header card and the ring its 20-pixel shadow falls in around it, in
// screen points.
QRect HeaderCard() {
  auto* card = Library() ? Library()->findChild<QFrame*>(QStringLiteral("fr_9")) : nullptr;
  return card ? QRect(card->mapToGlobal(QPoint(0, 0)), card->size()) : QRect();
}

// How the header card's shadow ring on the screen differs from `before`: the pixels of
// the ring (the card itself, whose buttons change under the pointer, left out; so are
// `skip`, the windows over it) that moved by more than two levels, "<n> of <total>" and
// their box in screen pixels. A shadow painted again over itself shows as a darker band.
std::string RingChange(const QImage& before, const QImage& now, const QList<QRect>& skip) {
  const QRect card = HeaderCard();
  if (before.isNull() || now.isNull() || before.size() != now.size() || card.isEmpty())
    return "no pictures";
  const qreal scale = now.width() / qreal(QGuiApplication::primaryScreen()->geometry().width());
  const auto pixels = [scale](const QRect& points) {
    return QRect(QPoint(qRound(points.left() * scale), qRound(points.top() * scale)),
                 QSize(qRound(points.width() * scale), qRound(points.height() * scale)));
  };
  const QRect inner = pixels(card);
  const QRect ring = pixels(card.adjusted(-20, -20, 20, 20)).intersected(now.rect());
  QList<QRect> left_out{inner};
  for (const QRect& rect : skip) left_out << pixels(rect);
  int total = 0;
  int changed = 0;
  QRect box;
  for (int y = ring.top(); y <= ring.bottom(); ++y) {
    for (int x = ring.left(); x <= ring.right(); ++x) {
      const QPoint at(x, y);
      if (std::any_of(left_out.begin(), left_out.end(),
                      [at](const QRect& r) { return r.contains(at); }))
        continue;
      ++total;
      const QRgb a = before.pixel(at);
      const QRgb b = now.pixel(at);
      const int moved = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
      if (moved <= 2) continue;
      ++changed;
      box |= QRect(at, QSize(1, 1));
    }
  }
  std::string text = std::to_string(changed) + " of " + std::to_string(total);
  if (changed > 0)
    text += " in " + std::to_string(box.width()) + "x" + std::to_string(box.height()) + "+" +
            std::to_string(box.x()) + "+" + std::to_string(box.y());
  return text;
}

// Counts the moves of the failed files' list while it is shown (a child of the main window
// moved as it shows leaves a band of the window's old picture on the screen where it came
// from, over the dimming), and the paints of the file dialog (its picture is taken once it
// painted).
class Watch : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move && qobject_cast<LoadFailedForm*>(watched) &&
        static_cast<QWidget*>(watched)->isVisible())
      ++moves_while_shown;
    if (event->type() == QEvent::Paint && qobject_cast<QFileDialog*>(watched)) ++dialog_paints;
    if (event->type() == QEvent::Paint && qobject_cast<FolderPopUpForm*>(watched)) ++menu_paints;
    return false;
  }
  int moves_while_shown = 0;
  int dialog_paints = 0;
  int menu_paints = 0;
};

class ImportRun : public child_steps::StepRun {
 public:
  ImportRun() : StepRun(kStepBoundMs) {}

  void Start() {
    const QString games = demo_sign_in::EnvText("KMV_IMPORT_GAMES");
    const char* suffix = LoginUserInfo::GetInstance()->subjectId == kSubjectChess ? ".pgn" : ".sgf";
    qApp->installEventFilter(&watch_);
    chosen_ = "\"" + games + "/good" + suffix + "\" \"" + games + "/broken" + suffix + "\"";
    steps_.push_back({"login clicked", nullptr, [] { return demo_sign_in::ClickLogin(); }});
    steps_.push_back({"signed_in main_window", nullptr, [] {
                        return demo_sign_in::MainWindowStands() && Library();
                      }});
    steps_.push_back(ClickStep(
        "library shown", [] { return GetMainWindow()->findChild<QToolButton*>("tbtn_class_manual"); },
        [] { return Library()->isVisible() && !Library()->loading(); }));
    steps_.push_back(NewMenuShown("new menu shown"));
    steps_.push_back(ImportFileDialogShown("import dialog"));
    steps_.push_back({"files opened",
                      [this] { pick_ = std::make_unique<file_dialog_ui::TypeAndOpen>(chosen_); },
                      [this] {
                        if (!pick_->Poll()) return false;
                        LeadingInForm* dialog = ImportDialog();
                        if (!dialog || !dialog->isVisible() || !dialog->IsFinished()) return false;
                        Detail(dialog->StatusLabel()->text().toStdString());
                        Screenshot("import_done");
                        return true;
                      }});
    steps_.push_back(ClickStep("fail list shown", [] { return ImportDialog()->FailFileButton(); },
                      [this] {
                        LoadFailedForm* list = ImportDialog()->FailedList();
                        if (!list || !list->isVisible()) return false;
                        Detail("rows " + std::to_string(list->Rows().size()) +
                               " moved while shown " + std::to_string(watch_.moves_while_shown));
                        Screenshot("import_failed_files");
                        return true;
                      }));
    // Closing the list closes the import.
    steps_.push_back(ClickStep("fail list closed",
                               [] { return ImportDialog()->FailedList()->CloseButton(); }, [] {
                                 LeadingInForm* dialog = ImportDialog();
                                 return !dialog || !dialog->FailedList() ||
                                        !dialog->FailedList()->isVisible();
                               }));
    // Again: where the games came from; cancelled.
    steps_.push_back(NewMenuShown("new menu again"));
    steps_.push_back(ImportFileDialogShown("import dialog again", true));
    steps_.push_back({"import dialog cancelled",
                      [this] {
                        cancel_ = std::make_unique<file_dialog_ui::ClickUntilGone>(
                            QDialogButtonBox::Cancel);
                      },
                      [this] { return cancel_->Poll() && dialog_returned_; }});
    StartSteps();
  }

 private:
  void Finish() override {
    child_trace::Write(std::string("logout ") + (demo_sign_in::LogOutAndExit() ? "popup" : "window"));
  }

  // `target` clicked as soon as it can take the click (its window placed), until `done`.
  Step ClickStep(std::string name, std::function<QWidget*()> target, std::function<bool()> done) {
    return {std::move(name), [this] { clicked_ = false; },
            [this, target = std::move(target), done = std::move(done)] {
              if (!clicked_) clicked_ = x_input::PersonClick(target());
              return clicked_ && done();
            }};
  }

  // "新建" clicked until its menu shows, painted: `name` traces how the header card's
  // shadow ring then differs from the page before the first click ("ring <n> of <total>").
  Step NewMenuShown(std::string name) {
    return {std::move(name),
            [this] {
              clicked_ = false;
              watch_.menu_paints = 0;
            },
            [this] {
              if (!clicked_) {
                if (page_.isNull()) {
                  page_ = screen_picture::ScreenPicture();
                  Screenshot("library");
                }
                clicked_ = x_input::PersonClick(Library()->newButton());
                return false;
              }
              FolderPopUpForm* menu = Library()->popUp();
              if (!menu || !menu->isVisible() || watch_.menu_paints == 0) return false;
              Detail("ring " + RingChange(page_, screen_picture::ScreenPicture(),
                                          {QRect(menu->mapToGlobal(QPoint(0, 0)), menu->size())}));
              Screenshot("new_menu");
              return true;
            }};
  }

  // "导入棋谱文件" clicked in the new-item menu, until Qt's file dialog shows (with its
  // folder's files listed when `files`): `name` traces what the teacher reads on it.
  Step ImportFileDialogShown(std::string name, bool files = false) {
    std::string shot = name;
    std::replace(shot.begin(), shot.end(), ' ', '_');
    return {std::move(name),
            [this] {
              dialog_returned_ = false;
              watch_.dialog_paints = 0;
              file_dialog_ui::ClickToOpen([] { return Library()->popUp()->leadInButton(); },
                                          &dialog_returned_);
            },
            [this, shot, files] {
              QFileDialog* dialog = file_dialog_ui::Shown();
              if (!dialog) return false;
              if (files && file_dialog_ui::ListedFiles(dialog).isEmpty()) return false;
              // Its picture once the server has it where Qt has it, painted.
              if (x_input::Available() && (!x_input::Placed(dialog) || watch_.dialog_paints == 0))
                return false;
              Detail(file_dialog_ui::Describe(dialog));
              child_trace::Write(shot + " ring " +
                                 RingChange(page_, screen_picture::ScreenPicture(),
                                            {dialog->frameGeometry()}));
              Screenshot(QString::fromStdString(shot));
              return true;
            }};
  }

  QString chosen_;  // what the teacher types into the file dialog
  std::unique_ptr<file_dialog_ui::TypeAndOpen> pick_;
  std::unique_ptr<file_dialog_ui::ClickUntilGone> cancel_;
  bool clicked_ = false;         // the click of a ClickStep was sent
  QImage page_;                  // the screen before the first click on "新建"
  bool dialog_returned_ = true;  // the click that opened the file dialog has returned
  Watch watch_;
};

}  // namespace

int main(int argc, char** argv) {
  static ImportRun run;
  return child_program::Run(argc, argv, [] { run.Start(); });
}
