#pragma once

#include <string>

#include "base/weak_callback.h"
#include "im/bubble_info.h"
#include "im/ui/base_bubble_form.h"

class QLabel;

// A team notice: one centred grey line, the nick names of the accounts it names (in
// the order their profiles arrive, joined by "、") followed by the notice text.
class SystemBubbleForm : public BaseBubbleForm, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 20;

  explicit SystemBubbleForm(SystemBubbleInfo info, QWidget* parent = nullptr);

  void OnSendResult(int status) override;
  QLabel* label() const { return label_; }

 private:
  void AddMemberName(const std::wstring& nick);

  SystemBubbleInfo info_;
  QLabel* label_ = nullptr;
  std::wstring names_;
  size_t answered_ = 0;
  // The distinct accounts named, each answered at most once.
  size_t expected_ = 0;
};
