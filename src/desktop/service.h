// The desktop inventory service: scans, watches, opens and trashes items.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/result.h"
#include "desktop/entry_filters.h"
#include "desktop/fs_info.h"
#include "desktop/icon_store.h"
#include "desktop/item.h"
#include "common/clock.h"
#include "platform/desktop_folders.h"
#include "platform/file_icons.h"
#include "platform/file_operations.h"
#include "platform/folder_watcher.h"
#include "platform/shortcut_metadata.h"

namespace calventa::desktop {

using Folders = platform::InventoryFolders;

// What the inventory takes from a backend. Each may be null: no clock is the
// system's, no watcher fails Start, and the rest leave their part out.
struct InventoryServices {
  std::shared_ptr<Clock> clock;
  std::shared_ptr<platform::FileIcons> fileIcons;
  std::shared_ptr<platform::ShortcutReader> shortcuts;
  std::shared_ptr<platform::FileOperations> fileOps;
  // A new watcher per start.
  std::function<Result<std::unique_ptr<platform::FolderWatcher>>()> makeFolderWatcher;
};

// Rescans follow the last change of a burst after this long.
inline constexpr std::chrono::milliseconds kDebounce{180};

// What one complete scan found. A folder that could not be read beside others
// that gave items is a problem, not a failure: the items are still shown.
struct ScanOutcome {
  std::vector<Item> items;
  std::vector<Error> problems;  // one per folder that could not be read
  // The problems one per line, as a snapshot reports them; empty without any.
  std::string problemText() const;
};

class Service {
 public:
  using OnChange = std::function<void(const desktop::Snapshot&)>;

  Service(InventoryServices services, Folders folders);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Starts watching and scans once. An error when watching could not begin
  // (nothing runs then), or when the first scan found nothing because folders
  // failed (the watch runs on; the published snapshot says why).
  Result<desktop::Snapshot> Start(OnChange onChange);
  // Ends the watch loop and waits for every refresh this service started:
  // no callback arrives after it returns.
  Status Stop();
  desktop::Snapshot Snapshot() const;
  // The current snapshot without a copy; a new refresh publishes a new one,
  // so equal pointers mean equal snapshots.
  std::shared_ptr<const desktop::Snapshot> SharedSnapshot() const;
  Status Open(const std::string& path);
  Status ShowInFolder(const std::string& path);
  Status Delete(const std::string& path);
  // Whether path is exactly the path of an item of the current snapshot.
  bool HasItem(const std::string& path) const;
  // Icons are drawn for this screen scale; a change redraws them all.
  void SetIconScale(double scale);

  // One complete rescan and publication. The snapshot is published either
  // way; the error is the scan's (then the snapshot is not Ready and says why).
  Result<desktop::Snapshot> refresh(const std::string& reason);
  Result<std::shared_ptr<const desktop::Snapshot>> refreshShared(const std::string& reason);
  // One complete scan: merged, sorted, with icons. An error only when nothing
  // was found and some folder failed.
  Result<ScanOutcome> scanItems();
  const Folders& folders() const { return folders_; }
  // The PNGs behind the icon addresses of the items.
  const std::shared_ptr<IconStore>& iconStore() const { return iconStore_; }

 private:
  struct ShortcutEntry {
    FileKey key;
    platform::ShortcutMetadata metadata;
    std::string name;     // localised Name of a .desktop entry
    EntryFacts facts;     // its GenericName and Categories
    bool listed = true;   // false leaves a .desktop entry out
  };
  struct IconEntry {
    FileKey key;
    bool isDirectory = false;
    std::string icon;  // an address in iconStore_, or a data URI
  };
  // An item as a scan built it, reused while its file is unchanged.
  struct BuiltEntry {
    FileKey key;
    std::string source;
    Item item;  // with its icon once one was found
    uint64_t scan = 0;  // the last scan that used it
  };
  struct ScanContext;
  // Pictures the icon backend made in the background (photos' thumbnails).
  struct PictureListener final : platform::IconListener {
    explicit PictureListener(Service& s) : service(s) {}
    void IconsChanged(const std::vector<std::string>& paths) override { service.picturesChanged(paths); }
    Service& service;
  };
  using Names = std::unordered_set<std::string>;
  using FolderItems = Result<std::vector<Item>>;

  FolderItems scanDesktopDir(const std::string& dir, const std::string& source, ScanContext& ctx);
  FolderItems scanPinnedApplicationDir(const std::string& dir, const std::string& source,
                                       bool recursive, ScanContext& ctx);
  FolderItems scanApplicationsFlat(const std::string& dir, const std::string& source,
                                   ScanContext& ctx);
  void walkApplications(const std::string& root, const std::string& dir, int depth,
                        const std::string& source, ScanContext& ctx, std::vector<Item>& out);
  // folder and entry, when given, are where name was listed and what lstat
  // said of it: a plain file then needs no second look.
  std::optional<Item> buildApplicationItemFromFile(const std::string& path, const std::string& name,
                                                   const std::string& source, const Names& hidden,
                                                   ScanContext& ctx, const OpenFolder* folder = nullptr,
                                                   const FileStat* entry = nullptr);
  bool shouldSkipPath(const std::string& path, const std::string& name, const Names& hidden) const;
  // Fills ClassifierText of a desktop item; false when a .desktop entry is hidden.
  bool populateClassifierText(Item& item, const OpenFolder& folder, const std::string& name,
                              ScanContext& ctx);
  ShortcutEntry shortcutInfoFor(const std::string& path, const FileKey& key, ScanContext& ctx);
  void pruneShortcutCache(const std::unordered_set<std::string>& keep);
  // keep says whether the icon may be remembered with the item: false when
  // a picture arrived while it was being drawn.
  std::string iconFor(const std::string& path, bool isDirectory, const FileKey& key, bool& keep);
  // Forgets the icons of paths (all of them when empty) and rescans soon.
  void picturesChanged(const std::vector<std::string>& paths);
  void startRefreshWorker();
  void pruneIconCache(const std::vector<Item>& items);
  std::optional<Item> builtItem(const std::string& path, const std::string& source, const FileKey& key,
                                const ScanContext& ctx);
  void rememberBuilt(const Item& item, const FileKey& key, const ScanContext& ctx);
  void rememberBuiltIcon(const std::string& path, const FileKey& key, const std::string& icon);
  void pruneBuilt(const ScanContext& ctx);

  Status addWatchIfExists(const std::string& path);
  void watchLoop(std::stop_token stop);
  std::optional<Item> findItem(const std::string& path) const;

  const InventoryServices services_;
  std::shared_ptr<Clock> clock_;
  const Folders folders_;

  std::mutex onChangeMu_;
  OnChange onChange_;
  std::unique_ptr<platform::FolderWatcher> watcher_;
  std::atomic<bool> watching_{false};
  std::jthread loop_;

  mutable std::shared_mutex mu_;
  std::shared_ptr<const desktop::Snapshot> snapshot_;
  uint64_t publishedSeq_ = 0;
  std::atomic<uint64_t> scanSeq_{0};

  std::mutex iconMu_;
  std::unordered_map<std::string, IconEntry> icons_;
  uint64_t iconEpoch_ = 0;  // under iconMu_; counts forgotten pictures
  std::atomic<bool> pictureRefreshDue_{false};
  PictureListener pictureListener_{*this};
  std::atomic<bool> listening_{false};
  std::shared_ptr<IconStore> iconStore_ = std::make_shared<IconStore>();
  std::mutex builtMu_;
  std::unordered_map<std::string, BuiltEntry> built_;
  std::atomic<uint64_t> builtScans_{0};
  std::mutex shortcutMu_;
  std::unordered_map<std::string, ShortcutEntry> shortcuts_;

  // Refreshes started by deletions; Stop waits for them.
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex workersMu_;
  std::vector<Worker> workers_;
  bool stopping_ = false;  // under workersMu_
  std::atomic<bool> stopped_{false};
  std::mutex stopMu_;
  bool closed_ = false;  // under stopMu_
  Status loopClose_;     // the watcher's close by the stopping watch loop, under stopMu_
};

std::unique_ptr<Service> NewService(InventoryServices services, Folders folders);

}  // namespace calventa::desktop
