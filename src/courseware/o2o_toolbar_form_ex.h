#pragma once

#include <QWidget>
#include <memory>

class QAbstractButton;
class QButtonGroup;
namespace Ui {
class O2OToolbarForm;
}

// The thin tool bar above the shown courseware page: three pen colours, clean and undo.
// Every choice goes two ways: to the student as a lesson command (colour 4, undo 16,
// clean 18) and to the courseware centre as SignalDrawOperateType (0 black, 1 red,
// 2 blue, 3 clean, 4 undo). A colour signals before its command is queued; clean and
// undo queue their command first. Red is selected at the start without telling anyone:
// the student learns the colour from the first click. UI thread only.
class O2OToolbarFormEx : public QWidget {
  Q_OBJECT

 public:
  explicit O2OToolbarFormEx(QWidget* parent = nullptr);
  ~O2OToolbarFormEx() override;

  Ui::O2OToolbarForm* form() const { return ui_.get(); }

 signals:
  void SignalDrawOperateType(int type);

 public slots:
  void SlotDrawClean();
  void SlotDrawUndo();
  void SlotButtonClicked(QAbstractButton* button);

 private:
  void InitForm();

  std::unique_ptr<Ui::O2OToolbarForm> ui_;
  QButtonGroup* group_ = nullptr;
};
