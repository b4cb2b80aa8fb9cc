#pragma once

#include <functional>
#include <string>
#include <vector>

// How the sign-in reaches the content-item cache, which lives in a folder above it:
// start-up installs it. Without one the sign-in goes on without loading items.
struct ContentItemLoader {
  std::function<bool()> is_empty;
  // As the cache's batch load: false (done never called) while another batch runs.
  std::function<bool(const std::vector<int>& types,
                     std::function<void(int code, std::wstring message)> done)>
      request_types;
};

void SetContentItemLoader(ContentItemLoader loader);
const ContentItemLoader& GetContentItemLoader();
