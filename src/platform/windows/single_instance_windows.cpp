// One process per profile and user: a named mutex in the session's namespace
// whose existence is the lock, and a named pipe on which the holder answers.
// The pipe admits only this user (its DACL), no remote client, and each peer
// is checked again by its process's token.
#include "platform/windows/single_instance_windows.h"

#include <windows.h>
// windows.h first
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <system_error>
#include <thread>
#include <vector>

#include "common/strings.h"
#include "platform/windows/pipe_io.h"
#include "platform/windows/user_sid.h"
#include "platform/windows/wide.h"

namespace calventa::platform {

namespace {

using win::Handle;
using win::SteadyClock;

constexpr size_t kMaxMessage = 4096;
// As on Linux: each connection has its own thread, so a slow peer delays
// only itself; its request must arrive whole within kRequestTime and its
// reply be taken within kReplyTime. Past kMaxClients at once: "busy".
constexpr size_t kMaxClients = 8;
constexpr std::chrono::seconds kRequestTime{2};
constexpr std::chrono::seconds kReplyTime{5};

std::string baseName(const std::string& name) {
  auto slash = name.find_last_of("\\/");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  for (char& c : base)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) c = '_';
  if (base.size() > 96) base.resize(96);
  return base;
}

// Both names carry the user's SID: two users of one session never meet.
std::wstring userTag() {
  const std::wstring& sid = win::currentUserSidString();
  return sid.empty() ? L"unknown" : sid;
}

// Full control for this user alone, nobody else, nothing inherited.
class UserOnlySecurity {
 public:
  UserOnlySecurity() {
    const std::wstring& sid = win::currentUserSidString();
    if (sid.empty()) return;
    std::wstring sddl = L"D:P(A;;GA;;;" + sid + L")";
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd_,
                                                              nullptr))
      sd_ = nullptr;
    attrs_.nLength = sizeof attrs_;
    attrs_.lpSecurityDescriptor = sd_;
    attrs_.bInheritHandle = FALSE;
  }
  ~UserOnlySecurity() {
    if (sd_) LocalFree(sd_);
  }
  UserOnlySecurity(const UserOnlySecurity&) = delete;
  UserOnlySecurity& operator=(const UserOnlySecurity&) = delete;
  SECURITY_ATTRIBUTES* get() { return sd_ ? &attrs_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR sd_ = nullptr;
  SECURITY_ATTRIBUTES attrs_{};
};

bool clientIsSameUser(HANDLE pipe) {
  ULONG pid = 0;
  return GetNamedPipeClientProcessId(pipe, &pid) && win::processIsCurrentUser(pid);
}

bool serverIsSameUser(HANDLE pipe) {
  ULONG pid = 0;
  return GetNamedPipeServerProcessId(pipe, &pid) && win::processIsCurrentUser(pid);
}

class WindowsInstanceGuard final : public SingleInstanceGuard {
 public:
  explicit WindowsInstanceGuard(Handle mutex) : mutex_(std::move(mutex)) {}
  ~WindowsInstanceGuard() override { (void)Release(); }

  Status Listen(const std::string& windowClass,
                std::function<std::string(const std::string&)> handler) override {
    if (!mutex_.valid()) return Error("listen: instance guard released");
    if (thread_.joinable()) return Error("listen: already listening");
    if (!security_.get()) return Error("listen: no security descriptor for this user");
    pipeName_ = instancePipeName(windowClass);
    stop_ = Handle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stop_.valid()) return errorf("CreateEvent failed: %s", win::errorText(GetLastError()).c_str());
    // The first instance of the name: a pipe someone made before us (we hold
    // the profile's mutex, so not one of ours) is refused, never shared. The
    // flag says so on Windows; the look first also where it is not honoured.
    if (WaitNamedPipeW(pipeName_.c_str(), 1) || GetLastError() != ERROR_FILE_NOT_FOUND)
      return errorf("%s is already taken", win::narrow(pipeName_).c_str());
    auto first = newInstance(true);
    if (!first) return first.error();
    thread_ = std::thread([this, pipe = std::move(*first), handler = std::move(handler)]() mutable {
      serve(std::move(pipe), handler);
    });
    return Status::Ok();
  }

  Status Release() override {
    if (thread_.joinable()) {
      SetEvent(stop_.get());
      thread_.join();
    }
    stop_.reset();
    if (mutex_.valid() && !mutex_.close())
      return errorf("close instance mutex failed: %s", win::errorText(GetLastError()).c_str());
    return Status::Ok();
  }

 private:
  Result<Handle> newInstance(bool first) {
    DWORD open = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    Handle pipe(CreateNamedPipeW(pipeName_.c_str(), open,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                 PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, security_.get()));
    if (!pipe.valid())
      return errorf("CreateNamedPipe %s failed: %s", win::narrow(pipeName_).c_str(),
                    win::errorText(GetLastError()).c_str());
    return pipe;
  }

  // Waits for a client on pipe; false when stopped or the pipe failed.
  bool waitForClient(HANDLE pipe) {
    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.valid()) return false;
    OVERLAPPED ov{};
    ov.hEvent = event.get();
    if (ConnectNamedPipe(pipe, &ov)) return true;
    DWORD err = GetLastError();
    // A client that came between the pipe's creation and this call.
    if (err == ERROR_PIPE_CONNECTED) return true;
    // It came and went already: this instance is spent, not the server.
    if (err == ERROR_NO_DATA) return true;
    if (err != ERROR_IO_PENDING) return false;
    HANDLE events[2] = {event.get(), stop_.get()};
    DWORD r = WaitForMultipleObjects(2, events, FALSE, INFINITE);
    DWORD n = 0;
    if (r != WAIT_OBJECT_0) {
      CancelIoEx(pipe, &ov);
      GetOverlappedResult(pipe, &ov, &n, TRUE);
      return false;
    }
    return GetOverlappedResult(pipe, &ov, &n, FALSE) || GetLastError() == ERROR_NO_DATA;
  }

  void serve(Handle pipe, const std::function<std::string(const std::string&)>& handler) {
    for (;;) {
      if (!waitForClient(pipe.get())) break;
      Handle conn = std::move(pipe);
      // The next instance exists before this client is served, so the name
      // never lapses for another process to take.
      auto next = newInstance(false);
      reapClients(false);
      if (!clientIsSameUser(conn.get())) {
        conn.reset();
      } else if (clients_.size() >= kMaxClients) {
        win::writePipe(conn.get(), "error: busy\n", SteadyClock::now() + std::chrono::milliseconds(100),
                       stop_.get());
        win::waitForPipeClose(conn.get(), SteadyClock::now() + std::chrono::milliseconds(100),
                              stop_.get());
      } else {
        auto done = std::make_shared<std::atomic<bool>>(false);
        try {
          auto shared = std::make_shared<Handle>(std::move(conn));
          clients_.push_back({std::thread([this, shared, &handler, done] {
                                exchange(shared->get(), handler);
                                shared->reset();
                                done->store(true);
                              }),
                              done});
        } catch (const std::system_error&) {
        }
      }
      if (!next) break;
      pipe = std::move(*next);
      if (WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0) break;
    }
    // The stop event stays set, so every exchange sees it and ends.
    reapClients(true);
  }

  void exchange(HANDLE conn, const std::function<std::string(const std::string&)>& handler) {
    bool complete = false;
    std::string message = trimSpace(
        win::readPipeLine(conn, kMaxMessage, SteadyClock::now() + kRequestTime, stop_.get(), &complete));
    // Half a request is never acted on.
    std::string reply = !complete       ? "error: request incomplete"
                        : message.empty() ? "error: empty message"
                                          : handler(message);
    auto deadline = SteadyClock::now() + kReplyTime;
    // Closing our end before the client has read would lose the reply.
    if (win::writePipe(conn, reply + "\n", deadline, stop_.get()))
      win::waitForPipeClose(conn, deadline, stop_.get());
  }

  void reapClients(bool all) {
    for (auto it = clients_.begin(); it != clients_.end();) {
      if (all || it->done->load()) {
        it->thread.join();
        it = clients_.erase(it);
      } else {
        ++it;
      }
    }
  }

  struct Client {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  Handle mutex_;
  Handle stop_;
  UserOnlySecurity security_;
  std::wstring pipeName_;
  std::thread thread_;
  std::vector<Client> clients_;  // the serving thread's alone
};

}  // namespace

std::wstring instancePipeName(const std::string& windowClass) {
  return L"\\\\.\\pipe\\calventa-" + userTag() + L"-" + win::wide(baseName(windowClass));
}

Result<AcquireResult> AcquireWindowsInstance(const std::string& name) {
  if (name.find('\0') != std::string::npos) return Error("invalid instance name");
  std::wstring mutexName = L"Local\\calventa-" + userTag() + L"-" + win::wide(baseName(name));
  UserOnlySecurity security;
  Handle mutex(CreateMutexW(security.get(), FALSE, mutexName.c_str()));
  DWORD err = GetLastError();
  if (!mutex.valid()) {
    // Made by another user with no access for us: held, but not ours to join.
    if (err == ERROR_ACCESS_DENIED) return AcquireResult{nullptr, false};
    return errorf("CreateMutex failed: %s", win::errorText(err).c_str());
  }
  if (err == ERROR_ALREADY_EXISTS) return AcquireResult{nullptr, false};
  return AcquireResult{std::make_unique<WindowsInstanceGuard>(std::move(mutex)), true};
}

Result<std::string> SendWindowsInstanceMessage(const std::string& windowClass, const std::string& message,
                                               std::chrono::milliseconds timeout, size_t replyLimit) {
  const std::wstring name = instancePipeName(windowClass);
  const auto deadline = SteadyClock::now() + timeout;
  Handle pipe;
  for (;;) {
    // Identification only: the server may tell who we are, never act as us.
    pipe = Handle(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                              nullptr));
    if (pipe.valid()) break;
    DWORD err = GetLastError();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (err != ERROR_PIPE_BUSY || left.count() <= 0)
      return errorf("connect %s: %s", win::narrow(name).c_str(), win::errorText(err).c_str());
    WaitNamedPipeW(name.c_str(), static_cast<DWORD>(std::min<int64_t>(left.count(), 1000)));
  }
  if (!serverIsSameUser(pipe.get()))
    return errorf("%s is held by another user", win::narrow(name).c_str());
  if (!win::writePipe(pipe.get(), message + "\n", deadline))
    return Error("the running instance did not take the message");
  std::string reply = win::readPipeLine(pipe.get(), replyLimit + 1, deadline);
  pipe.reset();
  if (reply.empty()) return Error("no reply from the running instance");
  if (reply.size() > replyLimit)
    return errorf("the reply of the running instance is larger than %zu bytes", replyLimit);
  return reply;
}

namespace {

class WindowsInstanceChannel final : public InstanceChannel {
 public:
  Result<AcquireResult> acquire(const std::string& name) override { return AcquireWindowsInstance(name); }
  Result<std::string> send(const std::string& windowClass, const std::string& message,
                           std::chrono::milliseconds timeout, size_t replyLimit) override {
    return SendWindowsInstanceMessage(windowClass, message, timeout, replyLimit);
  }
  bool activateExisting(const std::string& windowClass) override {
    // The holder may be starting up still: tries every 50 ms for 1.5 s.
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(1500);
    for (;;) {
      auto reply = send(windowClass, "activate", std::chrono::milliseconds(500), 4096);
      if (reply && *reply == "ok") return true;
      if (SteadyClock::now() + std::chrono::milliseconds(50) > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  bool closeExisting(const std::string& windowClass) override {
    auto reply = send(windowClass, "close", std::chrono::milliseconds(1000), 4096);
    return reply && *reply == "ok";
  }
};

}  // namespace

std::shared_ptr<InstanceChannel> NewWindowsInstanceChannel() {
  return std::make_shared<WindowsInstanceChannel>();
}

}  // namespace calventa::platform
