/*
 * Builds one wide widget that sets the lesson's side columns and tiles next to each other, filled
 * with made-up data. Four basket forms, two in teaching and two in duel mode, are wrapped in
 * captioned backdrops of one fixed size; beside them a row of page tiles stands above a row of
 * chess records. The helpers draw the thumbnails and compose the chess positions in memory, so no
 * lesson has to be running. The returned root has no parent: the caller takes it over, and the
 * widgets below it are deleted with it.
 */
#include "tools/gallery/gallery_baskets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "lesson/forms/chess_basket_form_ex.h"
#include "lesson/forms/chess_board_record_list_item_form_ex.h"
#include "lesson/forms/class_online_left_basket_form_ex.h"
#include "courseware/class_online_wb_item_form_ex.h"
#include "lesson/forms/return_button_form.h"
#include "courseware/upload_progress_window.h"

namespace {

QLabel* Caption(const QString& text) {
  auto* caption = new QLabel(text);
  caption->setStyleSheet("color:#555555;font-size:13px;");
  return caption;
}

// The lesson window's warm backdrop behind its left column.
QWidget* Column(const QString& caption, QWidget* form) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addWidget(Caption(caption));
  auto* backdrop = new QWidget;
  backdrop->setObjectName("lesson_backdrop");
  // The selector names the object so that the gradient and the rounded corners stay on the
  // backdrop; a bare rule would cascade into the form's own child widgets.
  backdrop->setStyleSheet(
      "QWidget#lesson_backdrop{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #5b3820,stop:1 #3e2413);"
      "border-radius:6px;}");
  backdrop->setFixedSize(205, 520);
  // The backdrop has no layout, so the form stays at its top left corner and covers it only
  // because both get the same fixed size. Change the two sizes together.
  form->setParent(backdrop);
  form->setFixedSize(205, 520);
  layout->addWidget(backdrop);
  return column;
}

// Page thumbnails: a whiteboard page with strokes, a picture and a PPT page.
QImage Whiteboard() {
  // A new QImage holds undefined pixels, so the fill has to come before any drawing.
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0xff, 0, 0), 6, Qt::SolidLine, Qt::RoundCap));
  QPainterPath path(QPointF(40, 220));
  path.cubicTo(120, 60, 220, 260, 360, 80);
  p.drawPath(path);
  p.setPen(QPen(QColor(0x00, 0x97, 0xdb), 6, Qt::SolidLine, Qt::RoundCap));
  p.drawEllipse(QPointF(120, 110), 50, 50);
  return image;
}

QImage GoPicture() {
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(QColor(0xdc, 0xb3, 0x5c));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x3a, 0x2a, 0x10), 2));
  // Nine lines each way at a pitch of 35: the columns run from x = 60 to 60 + 8 * 35 = 340 and the
  // rows from y = 10 to 290, which are also the end points of the crossing lines.
  for (int i = 0; i < 9; ++i) {
    p.drawLine(60 + i * 35, 10, 60 + i * 35, 290);
    p.drawLine(60, 10 + i * 35, 340, 10 + i * 35);
  }
  // Column and row count from 0 on the grid above, so {2, 2} lands on (130, 80). A radius of 15
  // keeps neighbouring stones apart at the pitch of 35.
  const struct {
    int c, r;
    bool black;
  } stones[] = {{2, 2, true}, {3, 3, false}, {4, 2, true}, {5, 5, false}, {3, 6, true}, {6, 3, false}};
  for (const auto& s : stones) {
    p.setBrush(s.black ? QColor(0x1a, 0x1a, 0x1a) : QColor(0xf6, 0xf6, 0xf2));
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    p.drawEllipse(QPointF(60 + s.c * 35, 10 + s.r * 35), 15, 15);
  }
  return image;
}

QImage PptPage() {
  QImage image(96, 72, QImage::Format_RGB32);
  image.fill(QColor(0xff, 0xf4, 0xe8));
  QPainter p(&image);
  p.fillRect(0, 0, 96, 16, QColor(0xfe, 0x89, 0x00));
  p.setPen(QColor(0x88, 0x88, 0x88));
  // Four text lines, at y = 26, 36, 46 and 56; 66 is already outside the loop.
  for (int y = 26; y < 66; y += 10) p.drawLine(10, y, 80, y);
  return image;
}

// A command whose layout is the start of a chess game, with a few moves played.
ChessCmdInfoVector ChessGame(int moves) {
  // Each point is a piece number, a column and a row. Black's numbers are White's plus 10, and 0
  // is the pawn, so the pawns carry plain 10 and 0. Black starts on rows 0 and 1, White on rows 7
  // and 6.
  ChessCmdInfo command;
  command.code = 46;
  const int back_rank[] = {1, 2, 3, 4, 5, 3, 2, 1};
  for (int c = 0; c < 8; ++c) {
    command.points.push_back({10 + back_rank[c], c, 0});
    command.points.push_back({0 + back_rank[c], c, 7});
    // Moves add up: 1 puts White's column 3 pawn on row 4, 2 also puts Black's column 4 pawn on
    // row 3, and 3 also advances White's column 2 pawn. Higher counts give the same position as 3,
    // and 0 the starting one.
    const bool black_pawn_moved = moves > 1 && c == 4;
    const bool white_pawn_moved = moves > 0 && (c == 3 || (moves > 2 && c == 2));
    command.points.push_back({10, c, black_pawn_moved ? 3 : 1});
    command.points.push_back({0, c, white_pawn_moved ? 4 : 6});
  }
  ChessCmdInfoVector game;
  game.cmds.push_back(command);
  return game;
}

}  // namespace

QWidget* BuildLessonBaskets() {
  auto* root = new QWidget;
  root->setObjectName("baskets_root");
  root->setStyleSheet("QWidget#baskets_root{background:#EAEAEA;}");
  auto* row = new QHBoxLayout(root);
  row->setContentsMargins(20, 8, 20, 8);
  row->setSpacing(18);

  auto* go_teaching = new ClassOnlineLeftBasketFormEx;
  go_teaching->SetCourseStarted(true);
  go_teaching->SetTakeChecked(true);
  row->addWidget(Column(QStringLiteral("围棋棋篓 · 教学模式"), go_teaching));

  auto* go_duel = new ClassOnlineLeftBasketFormEx;
  go_duel->SetFightInfo("王老师", "", "李小明", "");
  go_duel->SetEducationMode(1, 1, 0);
  row->addWidget(Column(QStringLiteral("围棋棋篓 · 对弈模式"), go_duel));

  // The selection below is queued with a zero timer and so waits for the event loop. The form is
  // the timer's context object, which drops the call if the form is deleted first.
  auto* chess_teaching = new ChessBasketFormEx;
  row->addWidget(Column(QStringLiteral("国际象棋棋盒 · 教学模式"), chess_teaching));
  // The board answers a press on the black queen's cell once the tray is laid out.
  QTimer::singleShot(0, chess_teaching, [chess_teaching] { chess_teaching->onSetBasketSelected(true, 2, 14); });

  auto* chess_duel = new ChessBasketFormEx;
  chess_duel->SetFightInfo("王老师", "", "李小明", "");
  chess_duel->SetEducationMode(1, 2, 1);
  row->addWidget(Column(QStringLiteral("国际象棋棋盒 · 对弈模式"), chess_duel));

  // Tiles: courseware pages, the return tile, the chess record list.
  auto* tiles = new QVBoxLayout;
  tiles->setSpacing(10);
  tiles->addWidget(Caption(QStringLiteral("课件页列表项、返回上一级")));
  auto* pages = new QWidget;
  pages->setStyleSheet("background:#FFFFFF;");
  auto* pages_row = new QHBoxLayout(pages);
  pages_row->setContentsMargins(8, 4, 8, 8);
  const QImage thumbnails[] = {Whiteboard(), GoPicture(), PptPage()};
  for (int i = 0; i < 3; ++i) {
    auto* item = new ClassOnlineWBItemFormEx(i, 1, "");
    item->SetThumbnail(thumbnails[i]);
    item->setFixedSize(150, 100);
    pages_row->addWidget(item);
  }
  pages_row->addWidget(new ReturnButtonForm, 0, Qt::AlignVCenter);
  pages_row->addStretch();
  tiles->addWidget(pages);

  tiles->addWidget(Caption(QStringLiteral("国际象棋记录列表项（第 1 局选中）")));
  auto* records = new QWidget;
  records->setObjectName("records_backdrop");
  records->setStyleSheet("QWidget#records_backdrop{background:#4a2c18;border-radius:6px;} QLabel{color:#d8c0a8;}");
  auto* records_row = new QHBoxLayout(records);
  records_row->setContentsMargins(12, 12, 12, 4);
  records_row->setSpacing(14);
  // Tile i shows the position after i + 1 moves and carries game number i + 1. Only the first is
  // selected, as the caption above the row says.
  for (int i = 0; i < 3; ++i) {
    auto* item = new ChessBoardRecordListItemFormEx(i, ChessGame(i + 1));
    item->setFixedSize(140, 180);
    item->SetGameIndex(i + 1);
    item->SetSelected(i == 0);
    records_row->addWidget(item);
  }
  records_row->addStretch();
  tiles->addWidget(records);
  tiles->addStretch();
  // The stretch factor gives spare width to the tiles, while the basket columns keep their fixed
  // 205 pixels.
  row->addLayout(tiles, 1);
  return root;
}
