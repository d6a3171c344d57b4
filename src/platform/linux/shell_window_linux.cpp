#include "platform/linux/shell_window_linux.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>

#include <gdk/gdkx.h>
#undef Status

namespace calventa::platform {

namespace {

struct Job {
  std::function<void()> fn;
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool abandoned = false;
};

std::mutex g_mu;
GtkWindow* g_window = nullptr;
ShellWindowInfo g_info;
bool g_ended = false;
std::list<std::shared_ptr<Job>> g_pending;

void releasePending() {
  std::list<std::shared_ptr<Job>> pending;
  {
    std::lock_guard lock(g_mu);
    pending.swap(g_pending);
  }
  for (auto& job : pending) {
    std::lock_guard lock(job->mu);
    job->abandoned = true;
    job->cv.notify_all();
  }
}

void onScaleChanged(GObject* object, GParamSpec*, gpointer) {
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(object));
  std::lock_guard lock(g_mu);
  if (g_window == GTK_WINDOW(object)) g_info.scale = scale > 0 ? scale : 1;
}

void onDestroyed(GtkWidget* widget, gpointer) {
  {
    std::lock_guard lock(g_mu);
    if (g_window != GTK_WINDOW(widget)) return;
    g_window = nullptr;
    g_info = ShellWindowInfo{};
  }
  releasePending();
}

bool onMainThread() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace

void RegisterShellWindow(GtkWindow* window) {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow)) return;
  ShellWindowInfo info;
  info.xid = GDK_WINDOW_XID(gdkWindow);
  int scale = gdk_window_get_scale_factor(gdkWindow);
  info.scale = scale > 0 ? scale : 1;
  {
    std::lock_guard lock(g_mu);
    g_window = window;
    g_info = info;
    g_ended = false;
  }
  g_signal_connect(window, "notify::scale-factor", G_CALLBACK(onScaleChanged), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(onDestroyed), nullptr);
}

void EndShellWindow() {
  {
    std::lock_guard lock(g_mu);
    g_ended = true;
  }
  releasePending();
}

std::optional<ShellWindowInfo> CurrentShellWindow() {
  std::lock_guard lock(g_mu);
  if (!g_window || g_ended) return std::nullopt;
  return g_info;
}

GtkWindow* ShellGtkWindow() {
  std::lock_guard lock(g_mu);
  return g_ended ? nullptr : g_window;
}

void DispatchToGtkThread(std::function<void()> fn) {
  auto* job = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool RunOnGtkThread(const std::function<void()>& fn, std::chrono::milliseconds timeout) {
  {
    std::lock_guard lock(g_mu);
    if (!g_window || g_ended) return false;
  }
  if (onMainThread()) {
    fn();
    return true;
  }
  auto job = std::make_shared<Job>();
  job->fn = fn;
  {
    std::lock_guard lock(g_mu);
    if (!g_window || g_ended) return false;
    g_pending.push_back(job);
  }
  DispatchToGtkThread([job] {
    {
      std::lock_guard lock(g_mu);
      g_pending.remove(job);
    }
    // Held while fn runs: a waiter whose time ran out meanwhile still
    // waits for the end, since fn may use what the waiter owns.
    std::lock_guard lock(job->mu);
    if (job->abandoned) return;
    if (ShellGtkWindow()) job->fn();
    else job->abandoned = true;
    job->done = !job->abandoned;
    job->cv.notify_all();
  });
  std::unique_lock lock(job->mu);
  job->cv.wait_for(lock, timeout, [&] { return job->done || job->abandoned; });
  if (!job->done) job->abandoned = true;
  bool done = job->done;
  lock.unlock();
  std::lock_guard pendingLock(g_mu);
  g_pending.remove(job);
  return done;
}

}  // namespace calventa::platform
