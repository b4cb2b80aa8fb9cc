#pragma once

#include <QWidget>

#include <string>

class QLabel;
class QListWidget;
class QPushButton;

// One question about class courses and its answer.
class ClasscourseAboutItemFormEx : public QWidget {
  Q_OBJECT

 public:
  explicit ClasscourseAboutItemFormEx(QWidget* parent);
  void SetQuestionAndAnswer(const std::wstring& question, const std::wstring& answer);
  QString Question() const;
  QString Answer() const;

 private:
  QLabel* label_2 = nullptr;
  QLabel* label_4 = nullptr;
};

// "关于班课": the fixed questions and answers about class courses, hosted in the main
// window's shadow overlay. Closing hides the overlay.
class ClasscourseAboutFormEx : public QWidget {
  Q_OBJECT

 public:
  explicit ClasscourseAboutFormEx(QWidget* parent);
  QListWidget* List() const { return listWidget; }
  QPushButton* CloseButton() const { return btn_close; }

 public slots:
  void SlotOnClose();

 private:
  void AddQuestions();

  QListWidget* listWidget = nullptr;
  QPushButton* btn_close = nullptr;
};
