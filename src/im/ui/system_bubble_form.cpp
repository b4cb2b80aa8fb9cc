/*
 * Builds a fixed-size notice line that first shows the bare notice text and then puts nick names
 * in front of it as UserCache delivers them. The names collect in names_, and the label is rebuilt
 * from them after each delivery.
 */
#include "im/ui/system_bubble_form.h"

#include <QLabel>
#include <QVBoxLayout>

#include <set>

#include "im/user_cache.h"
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
  label_->setText(QString::fromStdWString(info_.noticeText));
  label_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  SetStyledName(label_, "lb_text_401");
  // One lookup for all the names: the cache asks for them together.
  const std::set<std::string> distinct(info_.accountIds.begin(), info_.accountIds.end());
  // The empty id is not counted, as it names no account: ids a, b and an empty one give 2.
  expected_ = distinct.size() - distinct.count(std::string());
  if (expected_ == 0) return;
  // Cached profiles are delivered inside this call and fetched ones later, so the callback may run
  // twice. The label and expected_ must therefore be ready before it.
  UserCache::GetInstance()->GetMemberInfos(
      info_.accountIds, ToWeakCallback([this](const std::vector<MemberInfo>& members) {
        for (const MemberInfo& member : members) AddMemberName(member.GetNickName());
        label_->setText(QString::fromStdWString(names_ + info_.noticeText));
      }));
}

void SystemBubbleForm::OnSendResult(int status) { ShowSendResultToast(status); }

void SystemBubbleForm::AddMemberName(const std::wstring& nick) {
  names_ += nick;
  ++answered_;
  // With two names expected, the first is followed by the separator and the second is not.
  if (answered_ < expected_) names_ += L"、";
}
