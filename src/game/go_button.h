#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QString>

class QLabel;

// A Go stone on a board form: a push button that shows the stone picture of its board
// size and colour with its move number over it. It is placed by its centre; the board
// decides where it stands and which state it shows (1 lifted, drawn large with the move
// picture; any other value lying, 2 being the selected stone). A record stone shows a
// picture of its own, through a style sheet, until it is given a board look.
class GoButton : public QPushButton {
  Q_OBJECT

 public:
  // A board stone, lying, without number.
  GoButton(int column, int row, int boardSize, bool white, QWidget* parent = nullptr);
  // A record stone with a picture of its own, top-left at (x - width/2, y - height/2).
  GoButton(int x, int y, int boardSize, bool white, const QString& imagePath, int width,
           int height, QWidget* parent = nullptr);

  void SetShowNum(bool show);
  void SetNumber(int number);
  int GetNumber() const { return number_; }
  void SetShowLastRed(bool show);
  void UpdateLastMark();
  void HideLastMark();
  void GetGridPoint(int out[2]) const;
  void SetGridPoint(int column, int row);
  void GetCenter(int out[2]) const;
  bool IsAtCenter(int x, int y) const { return x == centre_x_ && y == centre_y_; }
  void MoveToPoint(int x, int y);
  void ReturnToPosition();
  void SetState(int state);
  void SetColour(bool white);
  void Lift(int x, int y);
  void Reset(int column, int row, int boardSize, bool white);
  void SetInMovie(bool in_movie) { in_movie_ = in_movie; }
  void SetInMovieIfFree(bool in_movie);
  void AddNumberLabel(int number);
  void LoadStyles();

  bool IsWhite() const { return white_; }
  int GetBoardSize() const { return board_size_; }
  int GetState() const { return state_; }
  bool IsInMovie() const { return in_movie_; }
  bool IsMarkerShown() const { return marker_shown_; }
  void SetOperationForbidden(bool forbidden) { operation_forbidden_ = forbidden; }
  bool IsOperationForbidden() const { return operation_forbidden_; }
  // The picture a board stone shows now (empty for a record stone).
  const QString& picturePath() const { return picture_path_; }
  const QColor& textColour() const { return text_colour_; }

 public slots:
  void OnReceiveBtnState(int boardSize, int x, int y, int state, int white);
  void OnReceiveBtnMove(int x, int y);
  void OnReceiveBtnMoveMovie(int fromX, int fromY, int toX, int toY);

 signals:
  void OnRemoveButton(int, int);
  void OnNotifyButtonPress(int boardSize, int x, int y, int state, int white);
  void OnNotifyButtonMove(int, int, int, int);
  void OnNotifyButtonRelease(int, int, int, int);
  void OnNotifyBtnState(int, int, int, int);
  void OnNotifyOpenRecordBoard();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateText();
  void PlaceAround(int x, int y);
  void EnsureMarker();

  bool first_flag_ = false;
  bool in_movie_ = false;
  bool operation_forbidden_ = false;
  int board_size_ = 19;
  bool white_ = false;
  int column_ = 0;
  int row_ = 0;
  int centre_x_ = 0;
  int centre_y_ = 0;
  int width_ = 0;
  int height_ = 0;
  int state_ = 0;
  int number_ = 0;
  // Board looks are drawn by the stone itself; a record stone's picture is a style sheet.
  bool own_look_ = false;
  QString picture_path_;
  QPixmap picture_;
  QColor text_colour_;
  QString record_sheet_;
  bool show_number_ = false;
  bool show_last_red_ = false;
  // Set once the board has marked this stone as a last move; the label itself is made
  // when it is first to be seen.
  bool has_marker_ = false;
  QLabel* last_red_marker_ = nullptr;
  bool marker_shown_ = false;
};
