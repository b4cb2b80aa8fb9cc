/*
 * Keeps a process-wide list of live pages and tells the installed hooks when one is built or
 * destroyed. Hooks installed late are first run over the pages already in the list.
 */
#include "ui/base_widget.h"

#include <algorithm>
#include <vector>

namespace {

struct PageRegistry {
  std::vector<BaseWidget*> live;  // construction order
  BaseWidget::PageHook on_created;
  BaseWidget::PageHook on_destroyed;
};

PageRegistry& Pages() {
  static PageRegistry registry;
  return registry;
}

}  // namespace

BaseWidget::BaseWidget(QWidget* parent) : QWidget(parent) {
  PageRegistry& pages = Pages();
  pages.live.push_back(this);
  // Runs while only the base part exists: a virtual call from the hook would reach BaseWidget's
  // version, not the subclass's.
  if (pages.on_created) pages.on_created(this);
}

BaseWidget::~BaseWidget() {
  PageRegistry& pages = Pages();
  pages.live.erase(std::remove(pages.live.begin(), pages.live.end(), this), pages.live.end());
  if (pages.on_destroyed) pages.on_destroyed(this);
}

void BaseWidget::SetPageHooks(PageHook on_created, PageHook on_destroyed) {
  PageRegistry& pages = Pages();
  pages.on_created = std::move(on_created);
  pages.on_destroyed = std::move(on_destroyed);
  if (pages.on_created)
    for (BaseWidget* page : pages.live) pages.on_created(page);
}
