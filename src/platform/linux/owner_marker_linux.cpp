#include "platform/linux/owner_marker_linux.h"

#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/strings.h"
#include "common/user_folders.h"

namespace calventa::platform {

namespace {

constexpr size_t kMaxMarkerBytes = 64 * 1024;

std::string readSmallFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string stateDir() {
  auto state = userFoldersFor(processEnvironment()).state;
  return state ? *state + "/Calventa" : "";
}

class FileMarker final : public OwnerMarker {
 public:
  explicit FileMarker(std::string path) : path_(std::move(path)) {}

  Result<std::optional<std::string>> Load() override {
    if (path_.empty()) return Error("no state folder: neither $XDG_STATE_HOME nor $HOME is set");
    struct stat st {};
    if (lstat(path_.c_str(), &st) != 0) {
      if (errno == ENOENT) return std::optional<std::string>();
      return errorf("read %s: %s", path_.c_str(), std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) return errorf("read %s: not a regular file", path_.c_str());
    if (static_cast<size_t>(st.st_size) > kMaxMarkerBytes) return errorf("read %s: too large", path_.c_str());
    gchar* data = nullptr;
    gsize len = 0;
    GError* err = nullptr;
    if (!g_file_get_contents(path_.c_str(), &data, &len, &err)) {
      Error e = errorf("read %s: %s", path_.c_str(), err->message);
      g_error_free(err);
      return e;
    }
    std::string text(data, len);
    g_free(data);
    return std::optional<std::string>(std::move(text));
  }

  Status Save(const std::string& text) override {
    if (path_.empty()) return Error("no state folder: neither $XDG_STATE_HOME nor $HOME is set");
    std::string dir = path_.substr(0, path_.rfind('/'));
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
      return errorf("create %s: %s", dir.c_str(), std::strerror(errno));
    GError* err = nullptr;
    // A temporary file renamed over the old one, flushed to disk first.
    if (!g_file_set_contents_full(path_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                                                     G_FILE_SET_CONTENTS_DURABLE),
                                  0600, &err)) {
      Error e = errorf("write %s: %s", path_.c_str(), err->message);
      g_error_free(err);
      return e;
    }
    return Status::Ok();
  }

  Status Remove() override {
    if (path_.empty()) return Status::Ok();
    if (unlink(path_.c_str()) != 0 && errno != ENOENT)
      return errorf("remove %s: %s", path_.c_str(), std::strerror(errno));
    return Status::Ok();
  }

  ProcessOwner Self() override {
    int64_t pid = getpid();
    return ProcessOwner{pid, ProcessInstance(pid)};
  }

  bool Alive(const ProcessOwner& owner) override {
    if (owner.pid <= 0) return false;
    if (kill(static_cast<pid_t>(owner.pid), 0) != 0 && errno != EPERM) return false;
    // The pid may belong to another process now (or to one of another boot).
    std::string now = ProcessInstance(owner.pid);
    return owner.instance.empty() || now.empty() || now == owner.instance;
  }

 private:
  std::string path_;
};

}  // namespace

std::string ProcessInstance(int64_t pid) {
  std::string boot = readSmallFile("/proc/sys/kernel/random/boot_id");
  while (!boot.empty() && (boot.back() == '\n' || boot.back() == ' ')) boot.pop_back();
  std::string stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name may hold spaces and parentheses: fields follow the last ')'.
  size_t close = stat.rfind(')');
  if (boot.empty() || close == std::string::npos) return "";
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // Field 3 (state) is the first after ')'; the start time is field 22.
  for (int i = 3; i <= 22; i++) {
    if (!(fields >> field)) return "";
  }
  return boot + "/" + field;
}

std::shared_ptr<OwnerMarker> NewStateFileMarker(const std::string& name) {
  std::string dir = stateDir();
  return std::make_shared<FileMarker>(dir.empty() ? "" : dir + "/" + name);
}

std::shared_ptr<OwnerMarker> NewFileMarker(const std::string& path) {
  return std::make_shared<FileMarker>(path);
}

}  // namespace calventa::platform
