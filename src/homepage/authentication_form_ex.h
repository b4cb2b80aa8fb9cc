#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QLabel;

// The homepage's verification card: whether the teacher's qualification and identity
// have passed the service's checks, each as an icon and a label whose object names
// select the verified or unverified look. Display only.
class AuthenticationFormEx : public QWidget {
 public:
  explicit AuthenticationFormEx(QWidget* parent = nullptr);

  // Sets both groups from the detail's "verifyInfo" entries (compared whole).
  void SetVerifyInfo(std::vector<std::wstring> verifyInfo);

  QLabel* qualification_label() const { return authText_; }
  QLabel* qualification_icon() const { return authIcon_; }
  QLabel* identity_label() const { return idText_; }
  QLabel* identity_icon() const { return idIcon_; }

 private:
  QLabel* authIcon_ = nullptr;
  QLabel* authText_ = nullptr;
  QLabel* idIcon_ = nullptr;
  QLabel* idText_ = nullptr;
};
