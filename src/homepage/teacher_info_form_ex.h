#pragma once

#include <QWidget>

#include "common/peer_info.h"

class CustomHeadFormEx;
class QLabel;
class QProgressBar;
class QPushButton;

// The homepage's first card: the teacher as students see them (portrait, name, rank,
// rating and five key figures) and the edit button, which only points to the mobile
// app: the homepage is not edited in this client. Display only.
class TeacherInfoFormEx : public QWidget {
  Q_OBJECT
 public:
  explicit TeacherInfoFormEx(QWidget* parent = nullptr);

  void SetInfo(const PeerExtInfo& info);

  QLabel* name_label() const { return name_; }
  QLabel* rank_label() const { return rank_; }
  QLabel* score_label() const { return score_; }
  QProgressBar* star_bar() const { return stars_; }
  QLabel* chess_type_label() const { return chessType_; }
  QLabel* teach_age_label() const { return teachAge_; }
  QLabel* students_label() const { return students_; }
  QLabel* minutes_label() const { return minutes_; }
  QLabel* price_label() const { return price_; }
  QPushButton* edit_button() const { return edit_; }
  CustomHeadFormEx* head() const { return head_; }

 public slots:
  void SlotSendMsg();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CustomHeadFormEx* head_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* rank_ = nullptr;
  QProgressBar* stars_ = nullptr;
  QLabel* score_ = nullptr;
  QLabel* chessType_ = nullptr;
  QLabel* teachAge_ = nullptr;
  QLabel* students_ = nullptr;
  QLabel* minutes_ = nullptr;
  QLabel* price_ = nullptr;
  QPushButton* edit_ = nullptr;
};
