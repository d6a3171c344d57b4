// Inventory timings on a synthetic desktop: 2,000 files and 300 application
// entries unless given (bench_inventory_bench FILES APPS [RESCANS [PHOTOS]]);
// PHOTOS of the files (a quarter unless given) are real pictures. Prints the
// first scan with icons, the background thumbnails of the photos and a rescan
// once they are in, a rescan with every icon cached (wall and CPU time),
// what parts of it cost on their own (the bare walk of the folders, copying
// and sorting the items), and the time from a file change to the callback.
// Every figure is measured here; the load average says how busy the machine was.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <time.h>

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "desktop/fs_info.h"
#include "desktop/rules.h"
#include "desktop/service.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/inventory_linux.h"

namespace fs = std::filesystem;
using namespace calventa;
using Ms = std::chrono::duration<double, std::milli>;

namespace {

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// A camera-sized picture would only slow the set-up: 800 x 600 decodes the same way.
void writePhoto(const fs::path& p, int i) {
  platform::GPtr<GdkPixbuf> pb(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 800, 600));
  gdk_pixbuf_fill(pb.get(), 0x204060ffu + static_cast<guint32>(i) * 0x01030500u);
  gdk_pixbuf_save(pb.get(), p.c_str(), i % 2 ? "png" : "jpeg", nullptr, nullptr);
}

void makeTree(const fs::path& home, int files, int apps, int photos) {
  const char* exts[] = {".txt", ".pdf", ".png", ".zip", ".mp3", ".docx", ".md", ".jpg", ".iso", ".csv"};
  fs::create_directories(home / "Desktop");
  int made = 0;
  for (int i = 0; i < files; ++i) {
    if (i % 20 == 0) {
      fs::create_directories(home / "Desktop" / ("folder " + std::to_string(i)));
      continue;
    }
    if (made < photos && i % 4 != 0) {
      writePhoto(home / "Desktop" / ("photo " + std::to_string(i) + (made % 2 ? ".png" : ".jpg")), made);
      ++made;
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

double cpuMs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
double threadCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }
double processCpuMs() { return cpuMs(CLOCK_PROCESS_CPUTIME_ID); }

// How long this thread was ready to run but waited for a CPU, from the
// scheduler's own count; 0 where the kernel keeps none.
double runQueueWaitMs() {
  std::ifstream in("/proc/thread-self/schedstat");
  unsigned long long running = 0, waiting = 0;
  in >> running >> waiting;
  return waiting / 1e6;
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// What any scan has to do: list every folder and look at every entry.
size_t bareWalk(const std::string& dir, int depth) {
  auto folder = desktop::OpenFolder::open(dir);
  if (!folder.ok()) return 0;
  size_t n = 0;
  for (const auto& name : folder->names()) {
    auto st = folder->stat(name, false);
    if (!st.ok() || !st->has_value()) continue;
    ++n;
    if ((*st)->isDirectory && depth > 0) n += bareWalk(dir + "/" + name, depth - 1);
  }
  return n;
}

// The median CPU time of fn over runs: it runs on this thread alone, and
// its CPU time is what a busy machine disturbs least.
template <class Fn>
double timed(int runs, Fn fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    double a = threadCpuMs();
    fn();
    times.push_back(threadCpuMs() - a);
  }
  return median(times);
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 2000;
  int apps = argc > 2 ? std::atoi(argv[2]) : 300;
  int rescans = argc > 3 ? std::atoi(argv[3]) : 5;
  int photos = argc > 4 ? std::atoi(argv[4]) : files / 4;
  if (files < 0 || apps < 0 || rescans < 1 || photos < 0) {
    std::fprintf(stderr, "usage: bench_inventory_bench [FILES APPS [RESCANS [PHOTOS]]]\n");
    return 2;
  }
  fs::path base = fs::read_symlink("/proc/self/exe").parent_path();
  std::string tmpl = (base / "inventory-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  fs::path home = tmpl;
  makeTree(home, files, apps, photos);

  desktop::InventoryServices p;
  p.clock = Clock::system();
  platform::FileIconsOptions iconOptions;
  iconOptions.cacheHome = (home / ".cache").string();  // no thumbnails of earlier runs
  p.fileIcons = platform::NewLinuxFileIcons(iconOptions);
  p.shortcuts = platform::NewLinuxShortcutReader();
  p.makeFolderWatcher = platform::NewInotifyWatcher;
  desktop::Folders f;
  f.home = home.string();
  f.userDesktop = (home / "Desktop").string();
  f.userApplicationMenuDir = (home / ".local/share/applications").string();
  auto service = desktop::NewService(p, f);

  auto t0 = std::chrono::steady_clock::now();
  auto first = service->refreshShared("");
  auto t1 = std::chrono::steady_clock::now();
  // The thumbnails the first scan asked for, made in the background; the
  // service rescans as they come in.
  double thumbCpu0 = processCpuMs();
  p.fileIcons->WaitForPictures();
  auto t2 = std::chrono::steady_clock::now();
  double thumbCpu = processCpuMs() - thumbCpu0;
  (void)service->refreshShared("");
  // Warm rescans: the median of several, which a busy machine disturbs less.
  std::string loadBefore = loadAverage();
  std::vector<double> warm, warmCpu, warmProcessCpu, warmQueued, warmBlocked;
  std::shared_ptr<const desktop::Snapshot> shared;
  for (int i = 0; i < rescans; ++i) {
    auto a = std::chrono::steady_clock::now();
    double c = threadCpuMs(), pc = processCpuMs(), q = runQueueWaitMs();
    shared = service->refreshShared("").valueOr(nullptr);
    double wall = Ms(std::chrono::steady_clock::now() - a).count();
    warmCpu.push_back(threadCpuMs() - c);
    warmProcessCpu.push_back(processCpuMs() - pc);
    warmQueued.push_back(runQueueWaitMs() - q);
    // Neither running nor waiting for a CPU: reading the disk, or a lock.
    warmBlocked.push_back(std::max(0.0, wall - warmCpu.back() - warmQueued.back()));
    warm.push_back(wall);
  }
  std::sort(warm.begin(), warm.end());
  std::sort(warmCpu.begin(), warmCpu.end());
  if (!shared) shared = service->SharedSnapshot();  // a failed scan still published one
  const desktop::Snapshot& second = *shared;

  size_t withIcon = 0, jsonBytes = 0;
  for (const auto& item : second.Items) withIcon += !item.IconDataURI.empty();
  jsonBytes = nlohmann::ordered_json(second).dump().size();

  // The same scans without icons: what the icon strings themselves cost.
  desktop::InventoryServices bare = p;
  bare.fileIcons = nullptr;
  auto plain = desktop::NewService(bare, f);
  (void)plain->refreshShared("");
  std::vector<double> bareTimes;
  for (int i = 0; i < rescans; ++i) {
    auto a = std::chrono::steady_clock::now();
    (void)plain->refreshShared("");
    bareTimes.push_back(Ms(std::chrono::steady_clock::now() - a).count());
  }
  std::sort(bareTimes.begin(), bareTimes.end());

  // Parts of a rescan on their own.
  size_t walked = 0;
  double walk = timed(rescans, [&] {
    walked = bareWalk(f.userDesktop, 0) + bareWalk(f.userApplicationMenuDir, 4);
  });
  double copy = timed(rescans, [&] {
    std::vector<desktop::Item> items = second.Items;
    (void)items;
  });
  double sort = timed(rescans, [&] {
    std::vector<desktop::Item> items = second.Items;
    std::reverse(items.begin(), items.end());
    desktop::sortItems(items);
  });

  std::mutex mu;
  std::condition_variable cv;
  int calls = 0;
  std::chrono::steady_clock::time_point called;
  (void)service->Start([&](const desktop::Snapshot&) {
    std::lock_guard lock(mu);
    ++calls;
    called = std::chrono::steady_clock::now();
    cv.notify_all();
  });
  // Several changes, each after the last one's callback: a new file, then
  // the same file written again.
  std::vector<double> changes;
  bool got = true;
  for (int i = 0; i < 5 && got; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int before;
    {
      std::lock_guard lock(mu);
      before = calls;
    }
    auto t3 = std::chrono::steady_clock::now();
    write(home / "Desktop" / "changed.txt", "new " + std::to_string(i));
    std::unique_lock lock(mu);
    got = cv.wait_for(lock, std::chrono::seconds(10), [&] { return calls > before; });
    if (got) changes.push_back(Ms(called - t3).count());
  }
  (void)service->Stop();

  std::printf("desktop of %zu items (%d files and folders, %d application entries)\n",
              second.Items.size(), files, apps);
  std::printf("first scan with icons:        %8.1f ms%s\n", Ms(t1 - t0).count(),
              first.ok() ? "" : " (error)");
  std::printf("photos' thumbnails made:      %8.1f ms after the first scan (%d photos, background, %.0f ms CPU with the rescans they caused)\n",
              Ms(t2 - t1).count(), photos, thumbCpu);
  std::printf("rescan, every icon cached:    %8.1f ms (median of %d; %.1f to %.1f)\n",
              warm[warm.size() / 2], rescans, warm.front(), warm.back());
  std::printf("rescan, every icon cached, CPU: %6.1f ms (median; the time a quiet machine would take)\n",
              warmCpu[warmCpu.size() / 2]);
  std::printf("rescan, CPU of every thread:  %8.1f ms (median: no other thread works for it)\n",
              median(warmProcessCpu));
  std::printf("rescan, waiting for a CPU:    %8.1f ms (median: ready to run, the machine busy)\n",
              median(warmQueued));
  std::printf("rescan, blocked:              %8.1f ms (median: on the disk or a lock)\n",
              median(warmBlocked));
  std::printf("  bare walk of the folders:   %8.1f ms (CPU, median; %zu entries listed and looked at)\n",
              walk, walked);
  std::printf("  copying the items:          %8.1f ms (CPU, median)\n", copy);
  std::printf("  sorting the items:          %8.1f ms (CPU, median, copy included)\n", sort);
  std::printf("rescan without icons:         %8.1f ms (median of %d)\n", bareTimes[bareTimes.size() / 2],
              rescans);
  if (got) {
    std::sort(changes.begin(), changes.end());
    std::printf("file change to callback:      %8.1f ms (median of %zu; %.1f to %.1f; %lld ms of it is the debounce)\n",
                median(changes), changes.size(), changes.front(), changes.back(),
                static_cast<long long>(desktop::kDebounce.count()));
  } else {
    std::printf("file change to callback:      no callback within 10 s\n");
  }
  std::printf("items with an icon:           %zu of %zu\n", withIcon, second.Items.size());
  std::printf("snapshot as JSON:             %.1f MB\n", jsonBytes / 1e6);
  std::printf("load average:                 %s before the rescans, %s at the end\n", loadBefore.c_str(),
              loadAverage().c_str());
  std::error_code ec;
  fs::remove_all(home, ec);
  return got ? 0 : 1;
}
