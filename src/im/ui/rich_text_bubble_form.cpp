#include "im/ui/rich_text_bubble_form.h"

#include <QApplication>
#include <QClipboard>
#include <QImageReader>
#include <QLabel>
#include <QTextDocument>

#include "ui/my_menu.h"
#include "ui/style_paint.h"

#include <map>

namespace {

// The size of an emoji picture, read from its header once for the program.
QSize PictureSize(const QString& path) {
  static std::map<QString, QSize> sizes;
  auto found = sizes.find(path);
  if (found == sizes.end()) found = sizes.emplace(path, QImageReader(path).size()).first;
  return found->second;
}

// The bubble's HTML with each picture's size written into its tag: laying a bubble out then
// needs no picture, and only the bubbles painted read and decode theirs. A picture whose
// size cannot be read keeps its tag as it was.
QString WithPictureSizes(const std::string& html) {
  static const QString kOpen = QStringLiteral("<img src=\"");
  const QString in = QString::fromStdString(html);
  // Built forward into a new string: inserting into the text would move all of it once
  // per picture.
  QString out;
  out.reserve(in.size() + in.size() / 4);
  int pos = 0;
  int open = 0;
  while ((open = in.indexOf(kOpen, pos)) >= 0) {
    const int start = open + kOpen.size();
    const int end = in.indexOf(QLatin1Char('"'), start);
    if (end < 0) break;
    out += in.midRef(pos, end + 1 - pos);
    const QSize size = PictureSize(in.mid(start, end - start));
    if (size.isValid()) {
      out += QStringLiteral(" width=\"%1\" height=\"%2\"").arg(size.width()).arg(size.height());
    }
    pos = end + 1;
  }
  out += in.midRef(pos);
  return out;
}

}  // namespace

RichTextBubbleForm::RichTextBubbleForm(RichTextBubbleInfo info, QWidget* parent)
    : BaseBubbleForm(parent), info_(std::move(info)) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  // Every setting comes before the text, the height is asked once at the text's width and
  // the label is placed by hand, its size fixed, in no layout that would ask its size
  // hints: the label lays its whole document out again for each change and each question
  // of size, which is most of what opening a chat costs.
  const int width = info_.GetWidth();
  label_ = new QLabel(this);
  label_->setTextFormat(Qt::RichText);
  label_->setWordWrap(true);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label_->setAlignment(Qt::AlignTop | (width < kCentredBelow ? Qt::AlignHCenter : Qt::AlignLeft));
  label_->setFixedWidth(width);
  label_->setText(WithPictureSizes(info_.html));
  const int w = std::max(width, kMinTextWidth);
  // Measured in the font its style gives it, as it will paint.
  label_->ensurePolished();
  const int h = std::max(label_->heightForWidth(width), kMinTextHeight);
  label_->setFixedSize(w, h);
  label_->move(kMargin, kMargin);
  setFixedSize(w + 2 * kMargin, h + 2 * kMargin);
  label_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(label_, &QLabel::customContextMenuRequested, this,
          &RichTextBubbleForm::SlotMenuRequest);
  SetStyledName(this, SideStyleName(info_.side, "wid_bubble_self", "wid_bubble_peer"));
}

RichTextBubbleForm::~RichTextBubbleForm() { delete menu_; }

void RichTextBubbleForm::OnSendResult(int status) { ShowSendResultToast(status); }

void RichTextBubbleForm::SlotCopy(bool) {
  // The selection when the user made one, else the whole message as it reads.
  QString text = label_->selectedText();
  if (text.isEmpty()) {
    QTextDocument document;
    document.setHtml(label_->text());
    text = document.toPlainText();
  }
  QApplication::clipboard()->setText(text);
}

void RichTextBubbleForm::SlotMenuRequest(QPoint pos) {
  if (!menu_) {
    menu_ = new MyMenu(ToWeakCallback([this](int, int64_t) { SlotCopy(false); }));
    menu_->AddMenuItem(0, L"复制");
  }
  menu_->move(label_->mapToGlobal(pos));
  menu_->show();
}

void RichTextBubbleForm::paintEvent(QPaintEvent*) { PaintStyleSheetBackground(this); }
