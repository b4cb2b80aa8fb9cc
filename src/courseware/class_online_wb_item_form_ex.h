#pragma once

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>

class QLabel;
namespace Ui {
class o2owbitemform;
}

// One entry of a lesson's courseware page list: the page's number (index + 1) beside a
// framed thumbnail. Selection and clicks belong to the list that holds it.
class ClassOnlineWBItemFormEx : public QWidget {
  Q_OBJECT

 public:
  ClassOnlineWBItemFormEx(int page_index, int kind, std::string text, QWidget* parent = nullptr);
  ~ClassOnlineWBItemFormEx() override;

  // Shows the picture: one larger than 100 px on either side is stretched to 100 x 75, a
  // smaller one is shown as it is. A null or empty picture keeps the thumbnail shown so far.
  void SetThumbnail(const QImage& image);

  int page_index() const { return page_index_; }
  int kind() const { return kind_; }
  const std::string& text() const { return text_; }
  QLabel* number_label() const;
  QLabel* thumbnail_label() const { return thumbnail_; }

 private:
  std::unique_ptr<Ui::o2owbitemform> ui_;
  const int page_index_;
  const int kind_;
  const std::string text_;
  QLabel* thumbnail_ = nullptr;
};
