#include "game/go_button.h"

#include "game/game_resources.h"
#include "ui/screen_pixmap.h"

#include <QLabel>
#include <QPainter>
#include <QPixmapCache>

#include <array>

namespace {

struct StoneLook {
  int lying_w, lying_h, lifted, dx, dy;
  const char* name;
};

// Sizes and placement offsets by board size; any size but 9 and 13 looks like 19.
StoneLook LookFor(int board_size) {
  if (board_size == 9) return {52, 56, 84, 1, 4, "nine"};
  if (board_size == 13) return {35, 39, 69, 0, 2, "thirteen"};
  return {28, 30, 63, 0, 2, "ninteen"};
}

// Named once per look: a stone's state is set on every move, and the flying stones'
// looks are set again for every flight.
const QString& StonePicture(bool white, int board_size, bool lifted) {
  static const auto kNames = [] {
    std::array<QString, 12> names;
    for (int look = 0; look < 3; ++look)
      for (int colour = 0; colour < 2; ++colour)
        for (int state = 0; state < 2; ++state)
          names[static_cast<size_t>(look * 4 + colour * 2 + state)] =
              QStringLiteral(":/go/images/class_online/go/%1%2_%3.svg")
                  .arg(colour ? "w" : "b", LookFor(look == 0 ? 9 : look == 1 ? 13 : 19).name,
                       state ? "move" : "normal");
    return names;
  }();
  const int look = board_size == 9 ? 0 : board_size == 13 ? 1 : 2;
  return kNames[static_cast<size_t>(look * 4 + (white ? 2 : 0) + (lifted ? 1 : 0))];
}

// Drawn once for every board, at the pixels a stone covers on a screen of `ratio` pixels
// to the point: a board holds hundreds of stones of one look.
QPixmap StonePixmap(const QString& path, qreal ratio) {
  const QString key = QStringLiteral("kmv_go_stone:%1@%2").arg(path).arg(ratio);
  QPixmap pixmap;
  if (!QPixmapCache::find(key, &pixmap)) {
    pixmap = ui::ScreenPicture(path, ratio);
    QPixmapCache::insert(key, pixmap);
  }
  return pixmap;
}

}  // namespace

GoButton::GoButton(int column, int row, int boardSize, bool white, QWidget* parent)
    : QPushButton(parent), board_size_(boardSize), white_(white), column_(column), row_(row) {
  game::InitGameResources();
  setFlat(true);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  LoadStyles();
}

GoButton::GoButton(int x, int y, int boardSize, bool white, const QString& imagePath, int width,
                   int height, QWidget* parent)
    : QPushButton(parent),
      board_size_(boardSize),
      white_(white),
      centre_x_(x),
      centre_y_(y),
      width_(width),
      height_(height) {
  game::InitGameResources();
  setFlat(true);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  record_sheet_ =
      QStringLiteral("GoButton{border-image:url(%1); padding-bottom:2px;font-size:11px;}")
          .arg(imagePath);
  setStyleSheet(record_sheet_);
  setGeometry(x - width / 2, y - height / 2, width, height);
}

void GoButton::UpdateText() {
  setText(show_number_ && number_ != 0 ? QString::number(number_) : QString());
}

void GoButton::SetShowNum(bool show) {
  show_number_ = show;
  UpdateText();
}

void GoButton::SetNumber(int number) {
  number_ = number;
  if (show_number_) setText(QString::number(number));
}

void GoButton::SetShowLastRed(bool show) {
  show_last_red_ = show;
  if (!has_marker_) return;
  if (show) EnsureMarker();
  if (last_red_marker_) last_red_marker_->setVisible(show);
  marker_shown_ = show;
}

// Every placed stone may carry the marker, but it is seen only while the option is on:
// the label is made when it is first shown, not with each stone.
void GoButton::UpdateLastMark() {
  has_marker_ = true;
  if (show_last_red_) EnsureMarker();
  if (last_red_marker_) last_red_marker_->setVisible(show_last_red_);
  marker_shown_ = show_last_red_;
}

void GoButton::EnsureMarker() {
  if (last_red_marker_) return;
  last_red_marker_ = new QLabel(this);
  last_red_marker_->setObjectName(QStringLiteral("lb_last_chess_icon"));
  last_red_marker_->setGeometry(0, 0, 9, 9);
}

void GoButton::HideLastMark() {
  if (last_red_marker_ && marker_shown_) {
    last_red_marker_->hide();
    marker_shown_ = false;
  }
}

void GoButton::GetGridPoint(int out[2]) const {
  out[0] = column_;
  out[1] = row_;
}

void GoButton::SetGridPoint(int column, int row) {
  column_ = column;
  row_ = row;
}

void GoButton::GetCenter(int out[2]) const {
  out[0] = centre_x_;
  out[1] = centre_y_;
}

void GoButton::PlaceAround(int x, int y) {
  const StoneLook look = LookFor(board_size_);
  move(x - width_ / 2 + look.dx, y - height_ / 2 + look.dy);
}

void GoButton::MoveToPoint(int x, int y) {
  centre_x_ = x;
  centre_y_ = y;
  PlaceAround(x, y);
}

void GoButton::ReturnToPosition() {
  show();
  PlaceAround(centre_x_, centre_y_);
}

void GoButton::SetState(int state) {
  state_ = state;
  const StoneLook look = LookFor(board_size_);
  if (own_look_) {
    const QString& path = StonePicture(white_, board_size_, state == 1);
    if (path != picture_path_) {
      picture_path_ = path;
      picture_ = StonePixmap(path, devicePixelRatioF());
      update();
    }
  } else {
    // A record stone has no picture for the lifted state.
    const QString sheet = state == 1 ? QString() : record_sheet_;
    if (styleSheet() != sheet) setStyleSheet(sheet);
  }
  if (state == 1) {
    width_ = height_ = look.lifted;
  } else {
    width_ = look.lying_w;
    height_ = look.lying_h;
  }
  resize(width_, height_);
}

void GoButton::SetColour(bool white) {
  white_ = white;
  state_ = 1;
  LoadStyles();
}

void GoButton::Lift(int x, int y) {
  SetState(1);
  PlaceAround(x, y);
  emit OnNotifyButtonPress(board_size_, centre_x_, centre_y_, state_, white_ ? 1 : 0);
}

void GoButton::Reset(int column, int row, int boardSize, bool white) {
  column_ = column;
  row_ = row;
  if (boardSize != board_size_ || white != white_) {
    board_size_ = boardSize;
    white_ = white;
    LoadStyles();
  }
  show_number_ = false;
  number_ = 0;
  SetShowLastRed(false);
  setText(QString());
}

void GoButton::SetInMovieIfFree(bool in_movie) {
  if (!first_flag_) in_movie_ = in_movie;
}

void GoButton::AddNumberLabel(int number) {
  auto* label = new QLabel(this);
  label->setObjectName(QStringLiteral("lb_text_501"));
  label->setGeometry(0, 0, 17, 13);
  label->setAlignment(Qt::AlignCenter);
  label->setText(QString::number(number));
  label->show();
}

void GoButton::LoadStyles() {
  // A record stone given a board look draws itself from then on, as board stones do.
  if (!styleSheet().isEmpty()) setStyleSheet(QString());
  own_look_ = true;
  text_colour_ = white_ ? QColor(0x33, 0x33, 0x33) : QColor(0xff, 0xff, 0xff);
  picture_path_.clear();
  SetState(state_);
}

// What a style sheet of the picture as border image, a 2-px bottom padding, 11-px text and
// the look's text colour drew, pixel for pixel, without a sheet per stone: its parse and
// picture look-ups on every new stone and every change of state were most of a move's
// time.
void GoButton::paintEvent(QPaintEvent* event) {
  if (!own_look_) {
    QPushButton::paintEvent(event);
    return;
  }
  // Drawn again for a screen of another density: a picture made for the other one would
  // be stretched.
  if (picture_.devicePixelRatioF() != devicePixelRatioF() && !picture_path_.isEmpty())
    picture_ = StonePixmap(picture_path_, devicePixelRatioF());
  QPainter painter(this);
  painter.drawPixmap(rect(), picture_);
  const QString number = text();
  if (number.isEmpty()) return;
  QFont small = font();
  small.setPixelSize(11);
  painter.setFont(small);
  painter.setPen(text_colour_);
  painter.drawText(rect().adjusted(0, 0, 0, -2), Qt::AlignCenter | Qt::TextShowMnemonic, number);
}

void GoButton::OnReceiveBtnState(int boardSize, int x, int y, int state, int white) {
  board_size_ = boardSize;
  white_ = white != 0;
  state_ = state;
  LoadStyles();
  MoveToPoint(x, y);
  setVisible(true);
}

void GoButton::OnReceiveBtnMove(int x, int y) { move(x, y); }

void GoButton::OnReceiveBtnMoveMovie(int fromX, int fromY, int /*toX*/, int /*toY*/) {
  move(fromX, fromY);
}
