// Inventory timings on a synthetic desktop: 2,000 files and 300 application
// entries. Prints the first scan with icons, a rescan with every icon cached,
// and the time from one file change to the callback.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "desktop/service.h"
#include "platform/linux/inventory_linux.h"

namespace fs = std::filesystem;
using namespace calventa;
using Ms = std::chrono::duration<double, std::milli>;

namespace {

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

void makeTree(const fs::path& home, int files, int apps) {
  const char* exts[] = {".txt", ".pdf", ".png", ".zip", ".mp3", ".docx", ".md", ".jpg", ".iso", ".csv"};
  for (int i = 0; i < files; ++i) {
    if (i % 20 == 0) {
      fs::create_directories(home / "Desktop" / ("folder " + std::to_string(i)));
      continue;
    }
    write(home / "Desktop" / ("file " + std::to_string(i) + exts[i % 10]), "x");
  }
  const char* icons[] = {"folder", "text-x-generic", "application-x-executable", "utilities-terminal",
                         "accessories-text-editor", "no-such-icon-here"};
  for (int i = 0; i < apps; ++i) {
    write(home / ".local/share/applications" / ("vendor" + std::to_string(i % 7)) /
              ("app" + std::to_string(i) + ".desktop"),
          "[Desktop Entry]\nType=Application\nName=Application " + std::to_string(i) +
              "\nExec=sh -c true %U\nComment=Synthetic entry\nIcon=" + icons[i % 6] + "\n");
  }
}

}  // namespace

int main() {
  fs::path base = fs::read_symlink("/proc/self/exe").parent_path();
  std::string tmpl = (base / "inventory-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  fs::path home = tmpl;
  makeTree(home, 2000, 300);

  platform::Platform p;
  p.clock = Clock::system();
  p.fileIcons = platform::NewLinuxFileIcons();
  p.shortcuts = platform::NewLinuxShortcutReader();
  p.makeFolderWatcher = platform::NewInotifyWatcher;
  desktop::Folders f;
  f.home = home.string();
  f.userDesktop = (home / "Desktop").string();
  f.userApplicationMenuDir = (home / ".local/share/applications").string();
  auto service = desktop::NewService(p, f);

  auto t0 = std::chrono::steady_clock::now();
  auto [first, err1] = service->refresh("");
  auto t1 = std::chrono::steady_clock::now();
  auto [second, err2] = service->refresh("");
  auto t2 = std::chrono::steady_clock::now();

  size_t withIcon = 0, jsonBytes = 0;
  for (const auto& item : second.Items) withIcon += !item.IconDataURI.empty();
  jsonBytes = nlohmann::ordered_json(second).dump().size();

  // The same scans without icons: what the icon strings themselves cost.
  platform::Platform bare = p;
  bare.fileIcons = nullptr;
  auto plain = desktop::NewService(bare, f);
  (void)plain->refresh("");
  auto t4 = std::chrono::steady_clock::now();
  (void)plain->refresh("");
  auto t5 = std::chrono::steady_clock::now();

  std::mutex mu;
  std::condition_variable cv;
  int calls = 0;
  std::chrono::steady_clock::time_point called;
  auto [started, st] = service->Start([&](const desktop::Snapshot&) {
    std::lock_guard lock(mu);
    ++calls;
    called = std::chrono::steady_clock::now();
    cv.notify_all();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto t3 = std::chrono::steady_clock::now();
  write(home / "Desktop" / "changed.txt", "new");
  bool got;
  {
    std::unique_lock lock(mu);
    got = cv.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= 2; });
  }
  (void)service->Stop();

  std::printf("desktop of %zu items (2000 files and folders, 300 application entries)\n",
              second.Items.size());
  std::printf("first scan with icons:        %8.1f ms%s\n", Ms(t1 - t0).count(),
              err1.ok() ? "" : " (error)");
  std::printf("rescan, every icon cached:    %8.1f ms\n", Ms(t2 - t1).count());
  std::printf("rescan without icons:         %8.1f ms\n", Ms(t5 - t4).count());
  if (got) {
    std::printf("file change to callback:      %8.1f ms (180 ms of it is the debounce)\n",
                Ms(called - t3).count());
  } else {
    std::printf("file change to callback:      no callback within 10 s\n");
  }
  std::printf("items with an icon:           %zu of %zu\n", withIcon, second.Items.size());
  std::printf("snapshot as JSON:             %.1f MB\n", jsonBytes / 1e6);
  std::error_code ec;
  fs::remove_all(home, ec);
  return got ? 0 : 1;
}
