#pragma once

#include <QWidget>

#include <string>

class CustomHeadFormEx;
class QLabel;

// The student's head picture and name at the top of the lesson's video column. Both
// strings are UTF-8; an empty URL loads nothing. UI thread only.
class ClassOnlineHeadbarFormEx : public QWidget {
  Q_OBJECT
 public:
  ClassOnlineHeadbarFormEx(std::string head_image_url, std::string name,
                           QWidget* parent = nullptr);

  CustomHeadFormEx* head() const { return head_; }
  QLabel* name_label() const { return lb_name_; }

 private:
  std::string head_image_url_;
  std::string name_;
  CustomHeadFormEx* head_ = nullptr;
  QLabel* lb_name_ = nullptr;
};
