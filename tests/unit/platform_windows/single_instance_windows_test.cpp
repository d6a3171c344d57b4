// One process per profile: the named mutex, the pipe's messages, its bounds
// against slow or silent peers, and the programs that talk over it.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/windows/single_instance_windows.h"
#include "platform/windows/wide.h"
#include "run_program.h"

namespace calventa::platform {
namespace {

using namespace std::chrono_literals;
using testing::runProgram;
using testing::windowsPath;

// Messages a fake running instance was sent, answered with "ok".
struct Recorder {
  std::mutex mu;
  std::vector<std::string> messages;
  std::string reply = "ok";
  std::function<std::string(const std::string&)> handler() {
    return [this](const std::string& m) {
      std::lock_guard lock(mu);
      messages.push_back(m);
      return reply;
    };
  }
  std::vector<std::string> seen() {
    std::lock_guard lock(mu);
    return messages;
  }
};

std::unique_ptr<SingleInstanceGuard> acquireAndListen(const std::string& name, const std::string& cls,
                                                      Recorder& rec) {
  auto acquired = AcquireWindowsInstance(name);
  EXPECT_TRUE(acquired.ok()) << acquired.message();
  if (!acquired.ok() || !acquired->acquired) return nullptr;
  Status listening = acquired->guard->Listen(cls, rec.handler());
  EXPECT_TRUE(listening.ok()) << listening.message();
  return std::move(acquired->guard);
}

// A client that says nothing unless told; waits its turn like a real one.
HANDLE rawClient(const std::string& cls) {
  const std::wstring name = instancePipeName(cls);
  for (int i = 0; i < 50; ++i) {
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_PIPE_BUSY) return h;
    WaitNamedPipeW(name.c_str(), 100);
  }
  return INVALID_HANDLE_VALUE;
}

TEST(WindowsInstance, OneHolderPerNameUntilReleased) {
  auto first = AcquireWindowsInstance("Calventa.Test.Lock");
  ASSERT_TRUE(first.ok()) << first.message();
  ASSERT_TRUE(first->acquired);
  auto second = AcquireWindowsInstance("Calventa.Test.Lock");
  ASSERT_TRUE(second.ok()) << second.message();
  EXPECT_FALSE(second->acquired);
  EXPECT_EQ(second->guard, nullptr);
  auto other = AcquireWindowsInstance("Calventa.Test.Other");
  ASSERT_TRUE(other.ok());
  EXPECT_TRUE(other->acquired);
  ASSERT_TRUE(first->guard->Release().ok());
  auto again = AcquireWindowsInstance("Calventa.Test.Lock");
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->acquired);
  EXPECT_FALSE(AcquireWindowsInstance(std::string("bad\0name", 8)).ok());
}

TEST(WindowsInstance, MessagesReachTheHolderAndRepliesComeBack) {
  Recorder rec;
  auto guard = acquireAndListen("Calventa.Test.Msg", "CalventaTestMsg", rec);
  ASSERT_TRUE(guard);
  auto channel = NewWindowsInstanceChannel();
  auto reply = channel->send("CalventaTestMsg", "state", 5s, 4096);
  ASSERT_TRUE(reply.ok()) << reply.message();
  EXPECT_EQ(*reply, "ok");
  EXPECT_TRUE(channel->activateExisting("CalventaTestMsg"));
  EXPECT_TRUE(channel->closeExisting("CalventaTestMsg"));
  EXPECT_EQ(rec.seen(), (std::vector<std::string>{"state", "activate", "close"}));

  rec.reply = std::string(5000, 'x');
  auto large = channel->send("CalventaTestMsg", "big", 5s, 4096);
  ASSERT_FALSE(large.ok());
  EXPECT_NE(large.message().find("larger than 4096 bytes"), std::string::npos) << large.message();

  EXPECT_FALSE(channel->send("CalventaTestNobody", "activate", 1s, 4096).ok());
  EXPECT_FALSE(channel->activateExisting("CalventaTestNobody"));
  ASSERT_TRUE(guard->Release().ok());
  EXPECT_FALSE(channel->send("CalventaTestMsg", "activate", 1s, 4096).ok());
}

// A client that connects and says nothing holds up neither the others nor
// the end of the guard, and is told its request was incomplete.
TEST(WindowsInstance, SilentClientsDelayOnlyThemselves) {
  Recorder rec;
  auto guard = acquireAndListen("Calventa.Test.Slow", "CalventaTestSlow", rec);
  ASSERT_TRUE(guard);
  std::vector<HANDLE> silent;
  for (int i = 0; i < 3; ++i) {
    HANDLE h = rawClient("CalventaTestSlow");
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << win::errorText(GetLastError());
    silent.push_back(h);
  }
  auto reply = SendWindowsInstanceMessage("CalventaTestSlow", "activate", 1500ms);
  ASSERT_TRUE(reply.ok()) << reply.message();
  EXPECT_EQ(*reply, "ok");

  // Half a line, then nothing: never acted on.
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(silent[0], "clo", 3, &n, nullptr));
  char buf[128] = {};
  ASSERT_TRUE(ReadFile(silent[0], buf, sizeof buf - 1, &n, nullptr)) << win::errorText(GetLastError());
  EXPECT_EQ(std::string(buf, n), "error: request incomplete\n");
  EXPECT_EQ(rec.seen(), (std::vector<std::string>{"activate"}));

  auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(guard->Release().ok());
  std::printf("release with %zu silent clients: %lld ms\n", silent.size() - 1,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - before)
                                         .count()));
  for (HANDLE h : silent) CloseHandle(h);
}

// Someone else's pipe under our name is never joined.
TEST(WindowsInstance, APipeMadeBeforeTheHolderIsRefused) {
  HANDLE squatter = CreateNamedPipeW(instancePipeName("CalventaTestSquat").c_str(), PIPE_ACCESS_DUPLEX,
                                     PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr);
  ASSERT_NE(squatter, INVALID_HANDLE_VALUE);
  auto acquired = AcquireWindowsInstance("Calventa.Test.Squat");
  ASSERT_TRUE(acquired.ok() && acquired->acquired);
  Recorder rec;
  EXPECT_FALSE(acquired->guard->Listen("CalventaTestSquat", rec.handler()).ok());
  CloseHandle(squatter);
}

// The programs themselves: a second calventa.exe hands "activate" to the
// running one and ends; calventactl's commands reach it too.
TEST(WindowsInstance, ProgramsTalkToTheRunningShell) {
  Recorder rec;
  auto guard = acquireAndListen("Calventa.Shell.Singleton", "CalventaShellWindow", rec);
  ASSERT_TRUE(guard);
  auto second = runProgram({windowsPath(CALVENTA_EXE)});
  ASSERT_TRUE(second.finished);
  EXPECT_EQ(second.exitCode, 0u) << second.output;
  for (const char* command : {"expand", "collapse", "quit"}) {
    auto ctl = runProgram({windowsPath(CALVENTACTL_EXE), command});
    EXPECT_EQ(ctl.exitCode, 0u) << command << ": " << ctl.output;
  }
  rec.reply = R"(ok {"mode":"orb"})";
  auto state = runProgram({windowsPath(CALVENTACTL_EXE), "state"});
  EXPECT_EQ(state.exitCode, 0u) << state.output;
  EXPECT_NE(state.output.find("\"orb\""), std::string::npos) << state.output;
  EXPECT_EQ(rec.seen(), (std::vector<std::string>{"activate", "expand", "collapse", "quit", "state"}));

  rec.reply = "error: not now";
  auto refused = runProgram({windowsPath(CALVENTACTL_EXE), "quit"});
  EXPECT_NE(refused.exitCode, 0u);
  EXPECT_NE(refused.output.find("not now"), std::string::npos) << refused.output;
  ASSERT_TRUE(guard->Release().ok());

  // Alone, where Wine has no WebView2 runtime: what is missing and where to
  // get it, and a failing exit; no crash, no hang.
  auto first = runProgram({windowsPath(CALVENTA_EXE)});
  ASSERT_TRUE(first.finished);
  EXPECT_EQ(first.exitCode, 1u);
  EXPECT_NE(first.output.find("WebView2 Runtime is not installed"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("https://developer.microsoft.com/microsoft-edge/webview2/"), std::string::npos)
      << first.output;
}

}  // namespace
}  // namespace calventa::platform
