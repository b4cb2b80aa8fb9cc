/*
 * Builds a fixed cell of 62 by 62 pixels whose look is settled in the constructor. Kind and team
 * choose the piece picture there and cannot change afterwards; only the disabled marker, hidden at
 * first, is switched later through SetPieceEnabled.
 */
#include "lesson/forms/custom_chess_form_ex.h"

#include <QLabel>

#include "game/chess_button.h"
#include "lesson/forms/lesson_form_resources.h"
#include "ui/screen_pixmap.h"
#include "ui_custom_chess_form.h"

namespace {

// The kinds have gaps, so other numbers give null, which the caller must test before building a
// path.
const char* PieceImageName(int kind) {
  switch (kind) {
    case 0: return "soldier";
    case 8: return "cannon";
    case 10: return "horse";
    case 12: return "elephant";
    case 14: return "queen";
    case 15: return "king";
    default: return nullptr;
  }
}

}  // namespace

CustomChessFormEx::CustomChessFormEx(int kind, int team, int count, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::CustomChessForm>()), kind_(kind), team_(team), count_(count) {
  InitLessonFormResources();
  game::InitChessResources();
  ui_->setupUi(this);
  setFixedSize(62, 62);
  QPalette pal = palette();
  pal.setBrush(backgroundRole(),
               QBrush(ui::ScreenPicture(QStringLiteral(":/chess/images/class_online/chess/item_bk.svg"),
                                        devicePixelRatioF(), QSize(62, 62))));
  setPalette(pal);
  // Without this a child widget would not paint the background brush of its palette.
  setAutoFillBackground(true);
  // An unknown kind or team shows no piece rather than a missing picture.
  if (const char* name = PieceImageName(kind); name && (team == 1 || team == 2)) {
    // Kind 8 of team 2, for example, gives cannon_gray.png.
    ui_->lb_backimage->setStyleSheet(QStringLiteral("QLabel{image:url(:/chess/images/class_online/chess/%1%2);}")
                                         .arg(QLatin1String(name), team == 1 ? "_red.png" : "_gray.png"));
  }
  ui_->lb_disable->setStyleSheet("QLabel{background-image:url(:/class_online/images/class_online/disable.svg);}");
  ui_->lb_disable->hide();
  ui_->lb_count->setText(QString::number(count));
  ui_->lb_count->hide();
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
CustomChessFormEx::~CustomChessFormEx() = default;

void CustomChessFormEx::SetPieceEnabled(bool enabled) { ui_->lb_disable->setVisible(!enabled); }

QLabel* CustomChessFormEx::disabled_marker() const { return ui_->lb_disable; }
QLabel* CustomChessFormEx::piece_label() const { return ui_->lb_backimage; }
