/*
 * Builds the message composer and turns what the user types, pastes, picks, captures or records
 * into calls on the hooks from GetImUiHooks. Typed text, pictures and emoji gather in the one
 * rich-text input and leave together through SlotClickedBtnSend, whereas files and voice
 * recordings go straight to their own hooks without passing through the input. Clipboard pictures,
 * chosen image files and screenshots all meet in SlotMixRichText, which writes them to disk and
 * inserts a thumbnail. SetSession has to run before anything is sent or stored, because every path
 * uses the session id and type it leaves behind. Recording is split: button presses only start or
 * stop the capture, and the observers registered in the constructor report how it ended.
 */
#include "im/ui/sending_form.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QVBoxLayout>

#include "common/global_setting.h"
#include "im/im_global_config.h"
#include "im/ui/capture_screen.h"
#include "ui/composer_text_edit.h"
#include "im/ui/emoji_form.h"
#include "im/ui/im_ui_hooks.h"
#include "ui/file_dialog_folder.h"
#include "ui/clock_timer.h"
#include "ui/msg_box.h"
#include "ui/my_menu.h"
#include "ui/s_toast.h"
#include "ui/style_paint.h"
#include "ui/text_fitting.h"

namespace {

// The fixed width of 20 matters beyond looks: SlotClickedBtnEmoji adds 10, half of it, to centre
// the emoji window on its button.
QPushButton* ToolButton(QWidget* parent, const char* name, const QString& tip) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setFixedSize(20, 20);
  button->setCursor(Qt::PointingHandCursor);
  button->setToolTip(tip);
  return button;
}

// ScaleToFit changes its first two arguments in place, so the size is unpacked into locals and
// rebuilt afterwards.
QSize Fit(const QSize& size, int max_w, int max_h) {
  int w = size.width();
  int h = size.height();
  ScaleToFit(w, h, max_w, max_h);
  return QSize(w, h);
}

}  // namespace

SendingForm::SendingForm(QWidget* parent) : QWidget(parent) {
  InitImUiResources();
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* outer = new QVBoxLayout(this);
  outer->setSpacing(0);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* fr_main = new QFrame(this);
  outer->addWidget(fr_main);
  auto* column = new QVBoxLayout(fr_main);
  column->setSpacing(0);
  column->setContentsMargins(0, 10, 0, 0);

  auto* tools = new QHBoxLayout;
  tools->setSpacing(12);
  tools->setContentsMargins(16, 10, 9, 0);
  btn_open_emoji_ = ToolButton(fr_main, "btn_open_emoji", tr("CHAT_FORM_BTN_OPEN_EMOJI"));
  btn_open_img_ = ToolButton(fr_main, "btn_open_img", tr("CHAT_FORM_BTN_OPEN_IMG"));
  btn_open_file_ = ToolButton(fr_main, "btn_open_file", tr("CHAT_FORM_BTN_OPEN_FILE"));
  btn_cut_img_ = ToolButton(fr_main, "btn_cut_img", tr("CHAT_FORM_BTN_CUT_IMG"));
  btn_voice_ = ToolButton(fr_main, "btn_voice", tr("CHAT_FORM_BTN_VOICE"));
  for (QPushButton* b : {btn_open_emoji_, btn_open_img_, btn_open_file_, btn_cut_img_, btn_voice_})
    tools->addWidget(b);
  tools->addStretch(1);
  // A hidden widget takes no room in a Qt layout, so the other four buttons close up. Its click
  // stays connected and works if the button is shown.
  btn_open_file_->hide();
  column->addLayout(tools);

  auto* fr_mid = new QFrame(fr_main);
  auto* mid = new QHBoxLayout(fr_mid);
  mid->setContentsMargins(16, 5, 0, 0);
  text_edit_ = new ComposerTextEdit(fr_mid);
  text_edit_->setObjectName("textEdit");
  text_edit_->setFrameShape(QFrame::NoFrame);
  text_edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves the focus to the next widget instead of putting a tab character into the message.
  text_edit_->setTabChangesFocus(true);
  // With this policy the edit does not open its own menu but emits customContextMenuRequested,
  // which is connected to SlotMenuRequest below.
  text_edit_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter lets eventFilter see key presses before the edit does; without it Return would
  // merely break the line.
  text_edit_->installEventFilter(this);
  mid->addWidget(text_edit_);
  column->addWidget(fr_mid, 1);

  auto* fr_bottom = new QFrame(fr_main);
  auto* bottom = new QHBoxLayout(fr_bottom);
  bottom->setSpacing(0);
  bottom->setContentsMargins(20, 9, 20, 12);
  lb_tip_ = new QLabel(QStringLiteral("提示：请按Enter发送，Ctrl+Enter换行"), fr_bottom);
  btn_submit_ = new QPushButton(QStringLiteral("发送"), fr_bottom);
  btn_submit_->setFixedSize(60, 28);
  btn_submit_->setCursor(Qt::PointingHandCursor);
  bottom->addWidget(lb_tip_);
  bottom->addStretch(1);
  bottom->addWidget(btn_submit_);
  column->addWidget(fr_bottom);

  emoji_form_ = new EmojiForm(nullptr);
  SetDropShadowEffect(0, 2, 12, QColor(0, 0, 0, 20), emoji_form_);

  recording_timer_ = new ClockTimer(this);
  connect(recording_timer_, &ClockTimer::SignalTimeout, this, &SendingForm::SlotPlayAnimation);

  connect(btn_submit_, &QPushButton::clicked, this, &SendingForm::SlotClickedBtnSend);
  connect(btn_open_img_, &QPushButton::clicked, this, &SendingForm::SlotClickedBtnImg);
  connect(btn_open_file_, &QPushButton::clicked, this, &SendingForm::SlotClickedBtnFile);
  connect(btn_cut_img_, &QPushButton::clicked, this, &SendingForm::SlotClickedBtnCutImg);
  connect(btn_open_emoji_, &QPushButton::clicked, this, &SendingForm::SlotClickedBtnEmoji);
  connect(emoji_form_, &EmojiForm::SignalEmojiTag, this, &SendingForm::SlotClickEmoji);
  // Recording lasts as long as the button is held, hence pressed and released rather than clicked.
  connect(btn_voice_, &QPushButton::pressed, this, &SendingForm::SlotStartCaptureAudio);
  connect(btn_voice_, &QPushButton::released, this, &SendingForm::SlotStopCaptureAudio);
  connect(text_edit_, &QTextEdit::customContextMenuRequested, this,
          &SendingForm::SlotMenuRequest);
  connect(this, &SendingForm::SignalRecordingStopped, this, &SendingForm::OnRecordingStopped,
          Qt::QueuedConnection);

  SetStyledName(this, "wid_4");
  SetStyledName(btn_submit_, "btn_orange_type_408");
  SetStyledName(fr_main, "fr_7");
  SetStyledName(fr_bottom, "fr_7");
  SetStyledName(lb_tip_, "lb_text_401");
  SetStyledName(fr_mid, "fr_1");
  for (QPushButton* b : {btn_open_emoji_, btn_open_img_, btn_open_file_, btn_cut_img_, btn_voice_})
    Restyle(b);

  ImUiHooks& hooks = GetImUiHooks();
  if (hooks.addCaptureAudioObserver) {
    // The stop may come from the recording's time limit on another thread: the signal
    // carries it to the UI thread.
    hooks.addCaptureAudioObserver(
        ToWeakCallback([this] { emit SignalRecordingStopped(); }),
        ToWeakCallback([this](std::string session, std::string path, int duration) {
          OnRecordingDone(session, path, duration);
        }));
  }
}

// Each of these is a QPointer, which turns null when its widget is deleted elsewhere, and deleting
// null does nothing. The remaining widgets are children of the form and go with it.
SendingForm::~SendingForm() {
  delete emoji_form_;
  delete capture_;
  delete menu_;
  delete recording_;
}

// Affects later actions only: pictures already in the input keep the paths made for the previous
// session, and a recording that finishes after a switch is dropped by OnRecordingDone.
void SendingForm::SetSession(const std::string& session_id, int session_type) {
  session_id_ = session_id;
  session_type_ = session_type;
}

QSize SendingForm::ThumbnailSize(const QSize& picture) { return Fit(picture, 100, 45); }

QSize SendingForm::SentSize(const QSize& picture) { return Fit(picture, 1000, 1000); }

void SendingForm::SlotClickedBtnSend() {
  // Read once, before the input changes: the command check, the length check and the sent message
  // all use this same text.
  const QString plain = text_edit_->WholeText();
  ImUiHooks& hooks = GetImUiHooks();
  // Commands come before the length checks, so one that the hook accepts is consumed at any length
  // and never sent as a message.
  if (hooks.handleCommand && hooks.handleCommand(plain.toStdString())) {
    text_edit_->clear();
    return;
  }
  const int units = plain.size();  // UTF-16 units; a picture or emoji is one
  // Only a truly empty input is refused here. The text is not trimmed, so a message of spaces
  // alone counts its units and is sent.
  if (units == 0) {
    text_edit_->clear();
    ShowMsgBox(tr("CHAT_FORM_CLOSE_MSG_0").toStdWString(), tr("COMMON_HINT").toStdWString(), 3);
    return;
  }
  // The limit itself is excluded: 1499 units pass, 1500 are refused. Returning before clear()
  // leaves the text in place for the user to shorten.
  if (units >= kMaxUnits) {
    ShowMsgBox(tr("CHAT_FORM_CLOSE_MSG_1").toStdWString(), tr("COMMON_HINT").toStdWString(), 3);
    return;
  }
  // A fold trimmed short enough to send goes as the text it holds.
  text_edit_->OpenFolds();
  // The HTML has to be taken after the folds are opened, so that it carries their text, and before
  // clear() empties the document.
  const QString html = text_edit_->toHtml();
  text_edit_->clear();
  if (hooks.sendRichText) hooks.sendRichText(plain, html, session_id_, session_type_);
}

// Returning true swallows the key press, so the edit never handles it; everything else goes on to
// the edit as usual.
bool SendingForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == text_edit_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The tests below want Ctrl and no other modifier, so the keypad flag is removed first to keep
    // it from spoiling the comparison.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Return) {
      if (mods == Qt::ControlModifier) {
        text_edit_->insertPlainText(QStringLiteral("\n"));
        return true;
      }
      // Reached with any modifiers other than Ctrl alone, so Shift+Return sends too. While the
      // send button is disabled the key is left to the edit.
      if (btn_submit_->isEnabled()) {
        SlotClickedBtnSend();
        return true;
      }
    } else if (key->key() == Qt::Key_V && mods == Qt::ControlModifier) {
      PasteClipboard();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SendingForm::PasteClipboard() {
  // The picture goes through the session's image folder like any other; the text
  // follows as plain text (the input's own paste would embed the picture a second time).
  const QClipboard* clipboard = QApplication::clipboard();
  const QPixmap picture = clipboard->pixmap();
  if (!picture.isNull()) SlotMixRichText(picture);
  const QString text = clipboard->text();
  if (!text.isEmpty()) text_edit_->InsertPastedText(text);
}

void SendingForm::SlotMixRichText(QPixmap picture) {
  // An empty picture (a file that does not load, a capture without selection) would
  // leave a reference to nothing in the input.
  if (picture.isNull()) return;
  // The call returns the path of the picture to send and fills in the stem from which the
  // thumbnail's path is built.
  std::wstring stem;
  const QString full = QString::fromStdWString(MakeCapturedImagePath(session_id_, stem));
  const QString thumb = QString::fromStdWString(stem) + "_thumb.png";
  // Saved before the insertion below, because the document refers to the thumbnail by path and
  // loads it from disk. ThumbnailSize has already worked out both sides, so scaled() is told to
  // take them as they are.
  picture.scaled(ThumbnailSize(picture.size()), Qt::IgnoreAspectRatio, Qt::FastTransformation)
      .save(thumb);
  QTextImageFormat image;
  image.setName(thumb);
  text_edit_->textCursor().insertImage(image);
  text_edit_->setFocus();
  // Scaled from the original picture, not from the thumbnail, so the sent copy keeps its detail.
  picture.scaled(SentSize(picture.size()), Qt::IgnoreAspectRatio, Qt::FastTransformation)
      .save(full);
}

void SendingForm::SlotClickEmoji(std::wstring, std::string image_path) {
  // The path lands inside a quoted HTML attribute; escaping keeps a quote or an ampersand in it
  // from breaking the tag.
  text_edit_->textCursor().insertHtml(QStringLiteral("<img src=\"%1\" />")
                                          .arg(QString::fromStdString(image_path).toHtmlEscaped()));
  text_edit_->setFocus();
}

namespace {
// The picture dialog opens in his pictures, the file dialog in his documents, each then
// where he last took a file from.
FileDialogFolder& PictureFolder() {
  // A function-level static is built on first use and lives until the program ends, so all
  // composers share the remembered folder.
  static FileDialogFolder folder(
      {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation});
  return folder;
}
FileDialogFolder& FileFolder() {
  static FileDialogFolder folder({QStandardPaths::DocumentsLocation});
  return folder;
}
}  // namespace

void SendingForm::SlotClickedBtnImg() {
  ImUiHooks& hooks = GetImUiHooks();
  if (!hooks.getOpenFileName) return;
  const QString path = hooks.getOpenFileName(QStringLiteral("请选择图片"), PictureFolder().Start(),
                                             QStringLiteral("Images(*.png *.jpg *.jpeg *.bmp)"));
  // Remember is called before the check for a cancelled dialog, so it also receives the empty
  // path.
  PictureFolder().Remember(path);
  if (path.isEmpty()) return;
  const QPixmap picture(path);
  // Reported here because SlotMixRichText drops an empty picture without a word.
  if (picture.isNull()) {
    ShowToast(L"暂不支持该图片的发送", 3);
    return;
  }
  SlotMixRichText(picture);
}

void SendingForm::SlotClickedBtnFile() {
  ImUiHooks& hooks = GetImUiHooks();
  if (!hooks.getOpenFileName) return;
  const QString path = hooks.getOpenFileName(
      QStringLiteral("请选择文件"), FileFolder().Start(),
      QStringLiteral("*.png *.jpg *.jpeg *.bmp *.zip *.rar *.pdf *.office *.doc *.docx *.ppt "
                     "*.pptx *.xls *.xlsx *.txt"));
  FileFolder().Remember(path);
  if (path.isEmpty()) return;
  // The file is sent at once and the text in the input stays untouched.
  if (hooks.sendFile) hooks.sendFile(session_id_, QFileInfo(path).absoluteFilePath(), session_type_);
}

void SendingForm::SlotClickedBtnCutImg() {
  // Another click replaces the previous capture window. As a QPointer, capture_ is null if that
  // window is already gone.
  delete capture_;
  capture_ = new CaptureScreen(nullptr);
  connect(capture_, &CaptureScreen::SignalCompleteCature, this, &SendingForm::SlotMixRichText);
  capture_->show();
}

void SendingForm::SlotClickedBtnEmoji() {
  if (emoji_form_->isVisible()) {
    emoji_form_->hide();
    return;
  }
  const QPoint g = btn_open_emoji_->mapToGlobal(QPoint(0, 0));
  // Centres the window above the button. With the button at x = 300 and a window 400 wide, x
  // becomes 300 - 200 + 10 = 110, so the window's middle is at 310, which is also the button's.
  // Subtracting the height puts its bottom edge at the button's top.
  emoji_form_->move(g.x() - emoji_form_->width() / 2 + 10, g.y() - emoji_form_->height());
  emoji_form_->show();
}

void SendingForm::SlotStartCaptureAudio() {
  ImUiHooks& hooks = GetImUiHooks();
  // A missing hook and a refused start end alike: a message box, with no indicator and no timer
  // left running.
  if (!hooks.startCaptureAudio || !hooks.startCaptureAudio(session_id_)) {
    ShowMsgBoxWithCallback(tr("CHAT_FORM_MSG_BOX").toStdWString(), nullptr,
                           tr("COMMON_HINT").toStdWString(), tr("COMMON_OK").toStdWString(),
                           tr("COMMON_CANCEL").toStdWString(), 0, false);
    return;
  }
  if (!recording_) {
    // The indicator is a child of the top-level window, not of the composer, so it can lie over
    // the whole chat. It is created once and reused.
    QWidget* host = window();
    recording_ = new QLabel(host);
    recording_->setFixedSize(65, 65);
    recording_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QWidget* host = recording_->parentWidget();
  // Worked out at every start because the window may have been resized. For a width of 800 this
  // gives 400 - 32 = 368.
  if (host) recording_->move(host->width() / 2 - 65 / 2, host->height() / 2 - 65 / 2);
  SetStyledName(recording_, "lb_voice_recording_1");
  recording_->show();
  recording_->raise();
  frame_counter_ = 0;
  recording_timer_->StartMs(kRecordingFrameMs, true);
}

// Only asks for the stop. The timer and indicator are ended by OnRecordingStopped once the
// observer reports, so a release and a time limit take the same path.
void SendingForm::SlotStopCaptureAudio() {
  ImUiHooks& hooks = GetImUiHooks();
  if (hooks.stopCaptureAudio) hooks.stopCaptureAudio(session_id_);
}

void SendingForm::SlotPlayAnimation() {
  if (!recording_) return;
  // Cycles through the style names 1, 2, 3, 4 and back to 1. The counter starts at 0, so the first
  // tick sets frame 1 again, which SlotStartCaptureAudio has already shown.
  const std::string name = "lb_voice_recording_" + std::to_string(frame_counter_ % 4 + 1);
  SetStyledName(recording_, name.c_str());
  ++frame_counter_;
}

void SendingForm::OnRecordingStopped() {
  recording_timer_->Stop();
  if (recording_) recording_->hide();
}

void SendingForm::OnRecordingDone(const std::string& session_id, const std::string& path,
                                  int duration) {
  // A recording belongs to the session it was started in; if the user has since moved to another
  // one, it is neither sent nor reported.
  if (session_id != session_id_) return;
  // Strictly longer: 500 is still too short, 501 is sent.
  if (duration > kShortestVoiceMs) {
    ImUiHooks& hooks = GetImUiHooks();
    if (hooks.sendAudio) hooks.sendAudio(session_id_, session_type_, path, duration);
  } else {
    ShowToast(L"说话的时间太短了~", 3);
  }
}

void SendingForm::SlotMenuRequest(QPoint pos) {
  if (!menu_) {
    // The menu is built on the first request and reused. The ids tested here must match those
    // passed to AddMenuItem below.
    menu_ = new MyMenu(ToWeakCallback([this](int id, int64_t) {
      if (id == 0) {
        text_edit_->copy();
      } else if (id == 1) {
        text_edit_->setFocus();
        // Uses the same routine as Ctrl+V, so a picture from the menu is also stored in the
        // session's folder.
        PasteClipboard();
      }
    }));
    menu_->AddMenuItem(0, L"复制");
    menu_->AddMenuItem(1, L"粘贴");
  }
  menu_->move(mapToGlobal(pos));
  menu_->show();
}

void SendingForm::SlotReadingSetting(bool on) {
  SetGlobalSettingValue(GetGlobalSetting(), "reading_setting", on ? "true" : "false");
}

// A QWidget subclass does not draw its style sheet background by itself, so it is painted here.
void SendingForm::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }
