#include "platform/linux/page_failure_linux.h"

#include <gtk/gtk.h>

namespace calventa::platform {

namespace {

constexpr int kTryAgain = 1;

void onResponse(GtkDialog* dialog, int response, gpointer data) {
  auto* tryAgain = static_cast<std::function<void()>*>(data);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (response == kTryAgain && *tryAgain) (*tryAgain)();
  delete tryAgain;
}

}  // namespace

void showPageFailure(std::function<void()> tryAgain) {
  GtkWidget* dialog = gtk_message_dialog_new(
      nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE,
      "Calventa's page keeps stopping");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "The process that shows the page ended several times within a minute, so it is not "
      "started again by itself. Try again, or quit Calventa from its tray icon and start it "
      "again; the debug log in the temporary folder tells more.");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Close", GTK_RESPONSE_CLOSE, "_Try again", kTryAgain,
                         nullptr);
  gtk_window_set_title(GTK_WINDOW(dialog), "Calventa");
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse),
                   new std::function<void()>(std::move(tryAgain)));
  gtk_widget_show_all(dialog);
}

}  // namespace calventa::platform
