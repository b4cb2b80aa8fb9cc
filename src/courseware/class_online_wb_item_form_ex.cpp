/*
 * Shows one courseware page as a numbered, framed picture. The constructor fills the designer form
 * and hangs an empty thumbnail label in its frame; SetThumbnail later puts a picture into that
 * label.
 */
#include "courseware/class_online_wb_item_form_ex.h"

#include <QLabel>
#include <QPixmap>

#include "courseware/courseware_panel_resources.h"
#include "ui_o2owbitemform.h"

ClassOnlineWBItemFormEx::ClassOnlineWBItemFormEx(int page_index, int kind, std::string text, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::o2owbitemform>()),
      page_index_(page_index),
      kind_(kind),
      text_(std::move(text)) {
  InitCoursewarePanelResources();
  setWindowFlags(Qt::FramelessWindowHint);
  ui_->setupUi(this);
  ui_->lb_num->setObjectName("lb_text_64");
  ui_->lb_num->setText(QString::number(page_index + 1));
  ui_->lb_num->setAlignment(Qt::AlignCenter);
  // The id in the selector keeps the border picture off the thumbnail: a QLabel is a QFrame too,
  // and a plain QFrame rule would reach it.
  ui_->wb_frame->setStyleSheet(
      "QFrame#wb_frame{border-image:url(:/white_board/images/class_online/white_board/classware.svg);}");
  ui_->wb_frame->setFixedSize(114, 86);
  thumbnail_ = new QLabel(ui_->wb_frame);
  ui_->verticalLayout_wb->addWidget(thumbnail_);
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
ClassOnlineWBItemFormEx::~ClassOnlineWBItemFormEx() = default;

QLabel* ClassOnlineWBItemFormEx::number_label() const { return ui_->lb_num; }

void ClassOnlineWBItemFormEx::SetThumbnail(const QImage& image) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return;
  if (image.width() > 100 || image.height() > 100)
    thumbnail_->setPixmap(
        QPixmap::fromImage(image.scaled(100, 75, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  else
    thumbnail_->setPixmap(QPixmap::fromImage(image));
}
