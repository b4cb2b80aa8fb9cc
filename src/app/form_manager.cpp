/*
 * Tracks live pages by number and remembers which one was last shown or activated. Hooks set on
 * BaseWidget fill and empty two maps that mirror each other, and the event filter updates the
 * current id.
 */
#include "app/form_manager.h"

#include <QEvent>

#include "ui/base_widget.h"

FormManager* FormManager::GetInstance() {
  static FormManager manager;
  return &manager;
}

FormManager::FormManager() {
  BaseWidget::SetPageHooks([this](BaseWidget* page) { RegisterForm(page); },
                           [this](BaseWidget* page) { UnregisterForm(page); });
}

// The hooks capture this, so they are cleared before a page that outlives the manager can call
// them.
FormManager::~FormManager() { BaseWidget::SetPageHooks(nullptr, nullptr); }

void FormManager::RegisterForm(BaseWidget* page) {
  if (idsByPage_.count(page)) return;
  pagesById_[nextId_] = page;
  idsByPage_[page] = nextId_;
  ++nextId_;
}

// A destroyed page keeps its id (ids are never reused) but is never returned again.
void FormManager::UnregisterForm(BaseWidget* page) {
  auto it = idsByPage_.find(page);
  if (it == idsByPage_.end()) return;
  pagesById_.erase(it->second);
  idsByPage_.erase(it);
}

BaseWidget* FormManager::GetCurrentForm() const {
  // The current id may belong to a destroyed page; its entry is gone, so the result is null, not a
  // dangling pointer.
  auto it = pagesById_.find(currentId_);
  return it == pagesById_.end() ? nullptr : it->second;
}

void FormManager::RefreshCurrentForm() {
  if (BaseWidget* page = GetCurrentForm()) page->Refresh();
}

bool FormManager::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::WindowActivate || type == QEvent::Show) {
    if (auto* page = qobject_cast<BaseWidget*>(watched)) {
      auto it = idsByPage_.find(page);
      if (it != idsByPage_.end()) currentId_ = it->second;
    }
  }
  return QObject::eventFilter(watched, event);
}
