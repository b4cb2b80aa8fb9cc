#include "im/ui/system_bubble_form.h"

#include <QLabel>
#include <QVBoxLayout>

#include "im/user_cache.h"
#include "ui/plain_text.h"
#include "ui/style_paint.h"

SystemBubbleForm::SystemBubbleForm(SystemBubbleInfo info, QWidget* parent)
    : BaseBubbleForm(parent), info_(std::move(info)) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  label_ = new QLabel(this);
  layout->addWidget(label_);
  setFixedSize(kWidth, kHeight);
  label_->setFixedSize(kWidth, kHeight);
  SetPlainText(label_, QString::fromStdWString(info_.noticeText));
  label_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  SetStyledName(label_, "lb_text_401");
  for (const std::string& id : info_.accountIds) {
    UserCache::GetInstance()->GetMemberInfo(
        id, ToWeakCallback([this](const MemberInfo& member) {
          OnMemberName(member.GetNickName());
        }));
  }
}

void SystemBubbleForm::OnSendResult(int status) { ShowSendResultToast(status); }

void SystemBubbleForm::OnMemberName(const std::wstring& nick) {
  names_ += nick;
  ++answered_;
  if (answered_ < info_.accountIds.size()) names_ += L"、";
  SetPlainText(label_, QString::fromStdWString(names_ + info_.noticeText));
}
