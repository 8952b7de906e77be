/* The start-up baseline: the least a WebKitGTK window of the program's size
 * does to show a page. One window, one web view, a one-line page served from
 * a custom scheme, and one script message answered at once, so the page's
 * first call is measured the way the program's `bootstrap` is. It accepts a
 * WebKitWebDriver session, as the program's automation build does, so both
 * are started and timed by the same script (bench/startup/bench_startup.mjs).
 *
 * Given a folder (its one argument), it serves that folder's files instead,
 * "/" being its index.html: with the program's own built page, the same
 * page's cost on a window that does nothing else. Every script message is
 * still answered at once with an empty object, whatever the page asks. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string.h>

static const char kPage[] = "<!doctype html><meta charset=\"utf-8\"><title>start</title><p>Pronto</p>\n";

/* The page's side of the call, shaped as the program's window.pdvHost. */
static const char kBridge[] =
    "window.pdvHost = { invoke: (command, args) => window.webkit.messageHandlers.pdvHost"
    ".postMessage(JSON.stringify({ command, args })).then((reply) => JSON.parse(reply.slice(3))) };";

static WebKitWebView* web_view;
static const char* page_folder; /* NULL: the one-line page */

static const char* content_type(const char* path) {
  if (g_str_has_suffix(path, ".js")) return "text/javascript";
  if (g_str_has_suffix(path, ".css")) return "text/css";
  if (g_str_has_suffix(path, ".svg")) return "image/svg+xml";
  if (g_str_has_suffix(path, ".png")) return "image/png";
  return "text/html";
}

/* The file at the request's path inside page_folder; paths that climb out
 * of it are not served. */
static void serve_from_folder(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path == NULL || strcmp(path, "/") == 0 || path[0] == '\0') path = "/index.html";
  gchar* body = NULL;
  gsize length = 0;
  gchar* file = strstr(path, "..") == NULL ? g_build_filename(page_folder, path, NULL) : NULL;
  if (file == NULL || !g_file_get_contents(file, &body, &length, NULL)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_free(file);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(body, (gssize)length, g_free);
  webkit_uri_scheme_request_finish(request, stream, (gint64)length, content_type(path));
  g_object_unref(stream);
  g_free(file);
}

static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  (void)data;
  if (page_folder != NULL) {
    serve_from_folder(request);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, (gssize)strlen(kPage), NULL);
  webkit_uri_scheme_request_finish(request, stream, (gint64)strlen(kPage), "text/html");
  g_object_unref(stream);
}

static gboolean on_message(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  (void)content;
  (void)data;
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "ok:{}");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer data) {
  (void)session;
  (void)data;
  return web_view;
}

static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer data) {
  (void)context;
  (void)data;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "bench-minimal-window");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), NULL);
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc > 1) page_folder = argv[1];

  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "bench", on_scheme_request, NULL, NULL);
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), NULL);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* bridge = webkit_user_script_new(kBridge, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);
  g_signal_connect(content, "script-message-with-reply-received::pdvHost", G_CALLBACK(on_message), NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "pdvHost", NULL);

  web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                          content, "is-controlled-by-automation", TRUE, NULL));
  g_object_unref(content);

  /* The program's window: 1280 x 800, then full screen. */
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(window, 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_window_fullscreen(window);
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_window_present(window);

  webkit_web_view_load_uri(web_view, "bench://start/index.html");
  gtk_main();
  g_object_unref(context);
  return 0;
}
