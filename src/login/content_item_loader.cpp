/*
 * Keeps the installed loader in one function-local static, which starts with both functions empty.
 */
#include "login/content_item_loader.h"

namespace {
ContentItemLoader& Loader() {
  static ContentItemLoader loader;
  return loader;
}
}  // namespace

void SetContentItemLoader(ContentItemLoader loader) { Loader() = std::move(loader); }

const ContentItemLoader& GetContentItemLoader() { return Loader(); }
