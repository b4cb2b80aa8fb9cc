/*
 * Fills a generated form with a note, a picture and a button, whose looks follow from object names
 * matched by the style sheet.
 */
#include "ui/common_blank_page.h"

#include "ui/style_paint.h"
#include "ui_common_blank_page.h"

CommonBlankPage::CommonBlankPage(const std::wstring& text, const std::wstring& button_text,
                                 QWidget* parent)
    : QWidget(parent), ui_(new Ui::CommonBlankPage) {
  ui_->setupUi(this);
  ui_->lb_note->setText(QString::fromStdWString(text));
  ui_->btn_action->setText(QString::fromStdWString(button_text));
  // Stays hidden until a caller shows it through form().
  ui_->btn_action->hide();
  ui_->lb_image->setFixedSize(200, 131);
  ui_->btn_action->setFixedSize(208, 60);
  ui_->lb_image->setObjectName("lb_blank_image");
  ui_->lb_note->setObjectName("lb_text_63");
  ui_->btn_action->setObjectName("btn_1");
  ui_->btn_action->setCursor(Qt::PointingHandCursor);
  connect(ui_->btn_action, &QPushButton::clicked, this, &CommonBlankPage::SignalButtonClicked);
}

// Frees only the struct of pointers; the widgets are this page's children and go with it.
CommonBlankPage::~CommonBlankPage() { delete ui_; }

void CommonBlankPage::SetText(const std::wstring& text) {
  ui_->lb_note->setText(QString::fromStdWString(text));
}

void CommonBlankPage::SetImageStyle(const std::string& name) {
  ui_->lb_image->setObjectName(QString::fromStdString(name));
  // A new object name alone doesn't make Qt match the style rules again.
  Restyle(ui_->lb_image);
}

void CommonBlankPage::SetImageSize(int width, int height) {
  ui_->lb_image->setFixedSize(width, height);
}

void CommonBlankPage::SetBackgroundColor(const QColor& color) {
  // Without this a child widget doesn't paint its palette's Window brush.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setBrush(QPalette::All, QPalette::Window, QBrush(color));
  setPalette(palette);
}

// A QWidget subclass must draw its style sheet background itself.
void CommonBlankPage::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }
