#pragma once

#include <QWidget>

#include <functional>

// Base of the main window's pages and of a few sub-pages: something that can be
// told to reload its data without its caller knowing its class.
//
// Every page enrols with the form manager of the application shell, which lives
// above this library: it installs the enrolment hooks once, and receives every
// page built before that moment too, in construction order.
class BaseWidget : public QWidget {
  Q_OBJECT

 public:
  using PageHook = std::function<void(BaseWidget*)>;

  explicit BaseWidget(QWidget* parent = nullptr);
  ~BaseWidget() override;

  // Reloads the page's data. Pages without data keep this empty one.
  virtual void Refresh() {}

  // `on_created` is called for every live page (oldest first) and then for each
  // new page as it is constructed; `on_destroyed` when a page is destroyed, so
  // that a destroyed page is never refreshed. Empty hooks stop the calls.
  static void SetPageHooks(PageHook on_created, PageHook on_destroyed);
};
