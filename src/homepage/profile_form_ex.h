#pragma once

#include <QWidget>

#include <string>
#include <vector>

class FlowLayout;
class QLabel;
class QVBoxLayout;

// The homepage's profile card: the teacher's tags as pills that wrap, and the
// self-introduction (the service's rich text, shown as it comes). Display only.
class ProfileFormEx : public QWidget {
 public:
  explicit ProfileFormEx(QWidget* parent = nullptr);

  // Replaces the tags; an empty list leaves none.
  void SetTags(std::vector<std::wstring> tags);
  void SetIntroduce(std::wstring text);

  QLabel* introduce_label() const { return introduce_; }
  QWidget* card() const { return card_; }

 private:
  QWidget* card_ = nullptr;
  QVBoxLayout* tagArea_ = nullptr;
  FlowLayout* tagFlow_ = nullptr;
  QLabel* introduce_ = nullptr;
};
