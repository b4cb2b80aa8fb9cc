#pragma once

// "学员详情": a small top-level window with one student's detail card. At most one is
// open; opening it again only brings the open one forward.

#include "base/weak_callback.h"
#include "common/peer_info.h"
#include "ui/base_window.h"

class StudentItem;

class PopupStudentForm : public BaseWindow, public nbase::SupportWeakCallback {
  Q_OBJECT
 public:
  explicit PopupStudentForm(const PeerInfo& info, QWidget* parent = nullptr);

  std::wstring GetWindowClassName() const override { return L"ClassPopupStudent"; }
  std::wstring GetWindowId() const override { return L"ClassPopupStudent"; }
  void OnInitWindow() override;
  StudentItem* card() const { return card_; }

 signals:
  void SignalAfterGetUserInfo(PeerInfo info);

 public slots:
  void SlotAfterGetUserInfo(PeerInfo info);

 private:
  PeerInfo info_;
  StudentItem* card_ = nullptr;
};

void ShowPopupStudentWindow(PeerInfo info);
