// Opening with the default handler (no shell), showing in the file manager
// and moving to the trash.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "common/strings.h"
#include "platform/linux/desktop_entry_linux.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/inventory_linux.h"

namespace calventa::platform {

namespace {

Status launchDefaultForURI(const std::string& uri) {
  GPtr<GAppLaunchContext> ctx(g_app_launch_context_new());
  GError* err = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), ctx.get(), &err)) {
    // GLib's message is translated; the page needs to know this case apart.
    bool noHandler = err && g_error_matches(err, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
    std::string cause = takeGError(err);
    if (noHandler) return errorf("open path failed: %s (%s)", kNoApplicationError, cause.c_str());
    return errorf("open path failed: %s", cause.c_str());
  }
  return Status::Ok();
}

Result<std::string> fileURI(const std::string& path) {
  GError* err = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &err);
  if (!uri) return Error(takeGError(err));
  std::string u = uri;
  g_free(uri);
  return u;
}

// The file managers' shared interface selects the item in its folder.
Status showThroughFileManager(const std::string& uri) {
  GError* err = nullptr;
  GPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err));
  if (!bus) return Error(takeGError(err));
  const gchar* uris[] = {uri.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &err);
  if (!reply) return Error(takeGError(err));
  g_variant_unref(reply);
  return Status::Ok();
}

// An application entry runs as the argv its Exec line gives; a link entry
// opens its URL with the default handler.
Status launchDesktopEntry(const std::string& path) {
  auto kf = loadKeyFile(path);
  if (!kf.ok()) return errorf("open path failed: read %s: %s", path.c_str(), kf.message().c_str());
  std::string type = keyString(kf->get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE);
  if (type == G_KEY_FILE_DESKTOP_TYPE_LINK) {
    std::string url = keyString(kf->get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_URL);
    if (url.empty()) return errorf("open path failed: link %s has no URL", path.c_str());
    return launchDefaultForURI(url);
  }
  // The same test the menu lists entries by, and its reason in the error.
  Status startable = checkStartable(kf->get());
  if (!startable.ok())
    return errorf("open path failed: %s is not a launchable application entry: %s", path.c_str(),
                  startable.message().c_str());
  GPtr<GDesktopAppInfo> app(g_desktop_app_info_new_from_filename(path.c_str()));
  if (!app)
    return errorf("open path failed: %s is not a launchable application entry", path.c_str());
  GPtr<GAppLaunchContext> ctx(g_app_launch_context_new());
  GError* err = nullptr;
  if (!g_app_info_launch(G_APP_INFO(app.get()), nullptr, ctx.get(), &err))
    return errorf("open path failed: %s", takeGError(err).c_str());
  return Status::Ok();
}

class LinuxFileOperations final : public FileOperations {
 public:
  Status OpenPath(const std::string& target) override {
    if (trimSpace(target).empty()) return Error("open path failed: empty path");
    if (target.find('\0') != std::string::npos)
      return Error("open path failed: path contains a NUL character");
    std::string lower = toLowerAscii(target);
    if (startsWith(lower, "http://") || startsWith(lower, "https://"))
      return launchDefaultForURI(target);
    if (target.front() != '/')
      return errorf("open path failed: %s is not an absolute path", quote(target).c_str());
    if (endsWith(lower, ".desktop") && g_file_test(target.c_str(), G_FILE_TEST_IS_REGULAR))
      return launchDesktopEntry(target);
    auto uri = fileURI(target);
    if (!uri) return errorf("open path failed: %s", uri.message().c_str());
    return launchDefaultForURI(*uri);
  }

  Status ShowInFolder(const std::string& path) override {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
      return errorf("show in folder: %s is not an absolute path", quote(path).c_str());
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
      return errorf("show in folder: %s does not exist", quote(path).c_str());
    auto uri = fileURI(path);
    if (!uri) return errorf("show in folder: %s", uri.message().c_str());
    Status shown = showThroughFileManager(*uri);
    if (shown) return shown;
    // No file manager offers the interface: open the folder itself.
    gchar* parent = g_path_get_dirname(path.c_str());
    auto folder = fileURI(parent);
    g_free(parent);
    if (!folder) return errorf("show in folder: %s", folder.message().c_str());
    Status opened = launchDefaultForURI(*folder);
    if (!opened)
      return errorf("show in folder: %s; %s", shown.message().c_str(), opened.message().c_str());
    return Status::Ok();
  }

  Status MoveToTrash(const std::string& path) override {
    if (trimSpace(path).empty()) return Error("move to trash: empty path");
    if (path.find('\0') != std::string::npos)
      return Error("move to trash: path contains a NUL character");
    GPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GError* err = nullptr;
    // Only ever moved: where no trash can take it, the file stays and the
    // caller gets the error.
    if (!g_file_trash(file.get(), nullptr, &err))
      return errorf("g_file_trash failed: %s", takeGError(err).c_str());
    return Status::Ok();
  }
};

}  // namespace

std::shared_ptr<FileOperations> NewLinuxFileOperations() {
  return std::make_shared<LinuxFileOperations>();
}

}  // namespace calventa::platform
