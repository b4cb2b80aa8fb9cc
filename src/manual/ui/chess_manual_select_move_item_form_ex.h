#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

#include "base/weak_callback.h"

class QLabel;

// One folder row of the move dialog: a folder icon and the folder's cached title over
// a separator. A left press opens the folder.
class ChessManualSelectMoveItemFormEx : public QWidget, public nbase::SupportWeakCallback {
  Q_OBJECT

 public:
  ChessManualSelectMoveItemFormEx(int64_t folderId, QWidget* parent = nullptr);
  ~ChessManualSelectMoveItemFormEx() override;

  void SetOpenCallback(std::function<void(int64_t)> onOpen) { onOpen_ = std::move(onOpen); }
  int64_t folderId() const { return folderId_; }
  QLabel* nameLabel() const { return lb_name_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int64_t folderId_ = 0;
  std::function<void(int64_t)> onOpen_;
  QLabel* lb_icon_ = nullptr;
  QLabel* lb_name_ = nullptr;
  QLabel* lb_sep_ = nullptr;
};
