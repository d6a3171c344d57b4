#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "fakes/private_home.h"
#include "platform/linux/single_instance_linux.h"

using namespace calventa;
using namespace calventa::platform;

namespace {

// The backend is handed a private home whose XDG_RUNTIME_DIR is the home itself.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    home_.environment()->set("XDG_RUNTIME_DIR", dir_);
  }
  calventa::testing::PrivateHome home_;
  const std::string dir_ = home_.path();
  const Environment& env_ = *home_.environment();
};

TEST_F(SingleInstanceTest, OneHolderPerName) {
  auto first = AcquireSingleInstance("Local\\Calventa.Shell.Singleton", env_);
  ASSERT_TRUE(first.ok()) << first.message();
  EXPECT_TRUE(first->acquired);
  auto second = AcquireSingleInstance("Local\\Calventa.Shell.Singleton", env_);
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second->acquired);
  EXPECT_EQ(second->guard, nullptr);
  auto other = AcquireSingleInstance("Local\\Calventa.Settings.Singleton", env_);
  ASSERT_TRUE(other.ok());
  EXPECT_TRUE(other->acquired) << "the two profiles do not exclude each other";
  ASSERT_TRUE(first->guard->Release().ok());
  EXPECT_TRUE(first->guard->Release().ok()) << "a second release is a no-op";
  auto again = AcquireSingleInstance("Local\\Calventa.Shell.Singleton", env_);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->acquired);
}

TEST_F(SingleInstanceTest, MessagesReachTheHolder) {
  auto held = AcquireSingleInstance("Local\\Calventa.Shell.Singleton", env_);
  ASSERT_TRUE(held.ok() && held->acquired);
  std::vector<std::string> seen;
  ASSERT_TRUE(held->guard
                  ->Listen("CalventaShellWindow",
                           [&](const std::string& m) {
                             seen.push_back(m);
                             return m == "activate" || m == "close" ? "ok" : "error: nope";
                           })
                  .ok());
  EXPECT_TRUE(ActivateExistingWindow("CalventaShellWindow", env_));
  EXPECT_TRUE(CloseExistingWindow("CalventaShellWindow", env_));
  auto reply = SendInstanceMessage("CalventaShellWindow", "dance", std::chrono::seconds(1), env_);
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(*reply, "error: nope");
  EXPECT_EQ(seen, (std::vector<std::string>{"activate", "close", "dance"}));
  EXPECT_FALSE(CloseExistingWindow("CalventaSettingsWindow", env_)) << "nobody listens there";
  ASSERT_TRUE(held->guard->Release().ok());
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/calventa/CalventaShellWindow.sock"));
}

// A runtime folder deep enough that the socket's path exceeds what a socket
// address holds (107 bytes), as a checkout in a deep folder gives the tests.
TEST_F(SingleInstanceTest, MessagesReachTheHolderInADeepRuntimeFolder) {
  std::string deep = dir_ + "/" + std::string(60, 'r') + "/" + std::string(60, 'u');
  std::filesystem::create_directories(deep);
  ASSERT_EQ(chmod(deep.c_str(), 0700), 0);
  home_.environment()->set("XDG_RUNTIME_DIR", deep);
  ASSERT_GT((deep + "/calventa/CalventaShellWindow.sock").size(), 107u);

  auto held = AcquireSingleInstance("Local\\Calventa.Shell.Singleton", env_);
  ASSERT_TRUE(held.ok() && held->acquired) << held.message();
  Status listening = held->guard->Listen("CalventaShellWindow", [](const std::string& m) { return "got " + m; });
  ASSERT_TRUE(listening.ok()) << listening.message();
  EXPECT_TRUE(std::filesystem::exists(deep + "/calventa/CalventaShellWindow.sock")) << "in its usual place";
  auto reply = SendInstanceMessage("CalventaShellWindow", "state", std::chrono::seconds(1), env_);
  ASSERT_TRUE(reply.ok()) << reply.message();
  EXPECT_EQ(*reply, "got state");
  ASSERT_TRUE(held->guard->Release().ok());
  EXPECT_FALSE(std::filesystem::exists(deep + "/calventa/CalventaShellWindow.sock"));
  EXPECT_FALSE(SendInstanceMessage("CalventaShellWindow", "state", std::chrono::seconds(1), env_).ok());
}

// A raw local client of the shell's socket, doing what a well-behaved one would not.
int connectRaw(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the peer sends until it closes (or 20 s pass).
std::string readUntilClosed(int fd) {
  std::string out;
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) return out + "<no end>";
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

// One client sending a byte now and then, another never reading its large
// reply: both are cut off in time, and neither delays anyone else.
TEST_F(SingleInstanceTest, SlowPeersHoldUpNobody) {
  auto held = AcquireSingleInstance("Local\\Calventa.Shell.Singleton", env_);
  ASSERT_TRUE(held.ok() && held->acquired);
  const std::string big(8 << 20, 'x');
  ASSERT_TRUE(held->guard
                  ->Listen("CalventaShellWindow",
                           [&](const std::string& m) { return m == "big" ? big : "got " + m; })
                  .ok());
  const std::string path = dir_ + "/calventa/CalventaShellWindow.sock";

  int stalled = connectRaw(path);
  ASSERT_GE(stalled, 0);
  ASSERT_EQ(::write(stalled, "big\n", 4), 4);
  auto asked = std::chrono::steady_clock::now();
  int dribbler = connectRaw(path);
  ASSERT_GE(dribbler, 0);
  std::atomic<bool> stop{false};
  std::thread dribble([&] {
    for (int i = 0; i < 100 && !stop; ++i) {
      if (::send(dribbler, "s", 1, MSG_NOSIGNAL) != 1) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // Served one at a time, this waited behind either of the two for good.
  auto reply = SendInstanceMessage("CalventaShellWindow", "state", std::chrono::seconds(3), env_);
  EXPECT_TRUE(reply.ok()) << reply.message();
  if (reply.ok()) EXPECT_EQ(*reply, "got state");

  std::string dribbled = readUntilClosed(dribbler);
  stop = true;
  dribble.join();
  EXPECT_EQ(dribbled, "error: request incomplete\n") << "half a request is not acted on";
  // Taken only once the time for taking it is up (5 s); reading sooner would let it through.
  std::this_thread::sleep_until(asked + std::chrono::seconds(7));
  std::string taken = readUntilClosed(stalled);
  EXPECT_LT(taken.size(), big.size()) << "the reply nobody took was cut off";
  ::close(dribbler);
  ::close(stalled);
  ASSERT_TRUE(held->guard->Release().ok());
}

TEST_F(SingleInstanceTest, ActivationGivesUpAfterAboutOneAndAHalfSeconds) {
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(ActivateExistingWindow("CalventaShellWindow", env_));
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, std::chrono::milliseconds(1400));
  EXPECT_LT(took, std::chrono::milliseconds(3000));
}

TEST_F(SingleInstanceTest, RefusesAFolderOthersCanWrite) {
  std::string shared = dir_ + "/calventa";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  auto r = AcquireSingleInstance("Local\\Calventa.Shell.Singleton", env_);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find("not a private folder"), std::string::npos) << r.message();
}

}  // namespace
