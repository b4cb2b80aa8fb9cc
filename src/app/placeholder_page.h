#pragma once
#include <QString>

#include "ui/base_widget.h"

// A main page whose feature has not been built yet: its title and a plain note, nothing
// that pretends to work.
class PlaceholderPage : public BaseWidget {
  Q_OBJECT
 public:
  PlaceholderPage(const QString& title, QWidget* parent);
  QString title() const { return title_; }
  int refreshCount() const { return refreshes_; }
  void Refresh() override { ++refreshes_; }

 private:
  QString title_;
  int refreshes_ = 0;
};
