#include "platform/linux/gtk_webview_host.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "platform/application_configuration.hpp"
#include "platform/app_data_folder.hpp"
#include "platform/asset_server.hpp"
#include "platform/bridge_call.hpp"
#include "platform/compositing_choice.hpp"
#include "platform/gl_renderer_probe.hpp"
#include "platform/linux/bridge_script.hpp"
#include "platform/linux/bulk_requests.hpp"
#include "platform/linux/gobject_ref.hpp"
#include "platform/linux/posted_message.hpp"
#include "platform/linux/scheme_answer.hpp"
#include "platform/linux/script_reply_responder.hpp"
#include "platform/linux/web_data_folder.hpp"
#include "platform/private_origin.hpp"
#include "platform/random.hpp"
#include "text/error_flow.hpp"

namespace pdv::platform::linux_host {
namespace {

class GtkWebviewHost final : public WebviewHost, public HostApplication, public WindowControl {
 public:
  GtkWebviewHost(HostBuilder builder, const ApplicationConfiguration& configuration, const EmbeddedPage& page,
                 GtkHostOptions options)
      : builder_(std::move(builder)), configuration_(configuration), page_(page), options_(options) {}

  ~GtkWebviewHost() override {
    if (reload_source_ != 0) g_source_remove(reload_source_);
    if (expiry_source_ != 0) g_source_remove(expiry_source_);
    // Whatever outlives the host (a view WebKit still holds, the automation
    // session) must not call it back.
    auto disconnect = [this](gpointer object) {
      if (object != nullptr) g_signal_handlers_disconnect_by_data(object, this);
    };
    disconnect(context_.get());
    disconnect(content_.get());
    forget_automation_session();
    disconnect(web_view_);
    disconnect(given_up_view_.get());
    disconnect(window_);
  }

  int run() override {
    if (auto created = create_main_window(); !created) {
      std::fprintf(stderr, "%s\n", created.error().c_str());
      return 1;
    }
    // The window exists and has begun to load the page; no call is delivered
    // before the hook has returned, since both happen on this thread.
    if (auto ready = builder_.setup ? builder_.setup(*this) : std::expected<void, std::string>{}; !ready) {
      std::fprintf(stderr, "%s\n", ready.error().c_str());
      return 1;
    }
    if (builder_.on_compositing_chosen) builder_.on_compositing_chosen(compositing_, state_);
    started_ = true;
    gtk_main();
    return 0;
  }

  // HostApplication
  std::expected<std::filesystem::path, std::string> app_data_folder() override {
    return resolve_app_data_folder(configuration_.identifier);
  }
  void manage(std::shared_ptr<AppState> state) override { state_ = std::move(state); }

  // WindowControl
  std::expected<void, std::string> set_fullscreen(std::string_view window_label, bool fullscreen) override {
    if (window_label != configuration_.main_window.label || window_ == nullptr) {
      return std::unexpected("window not found: " + std::string(window_label));
    }
    if (fullscreen) {
      gtk_window_fullscreen(window_);
    } else {
      gtk_window_unfullscreen(window_);
    }
    return {};
  }

 private:
  // The window's website data (cookies, storage, cache) lives in a private
  // folder of the program's data folder, so the ERP's renewal cookie
  // survives a restart; without it every start would need a new sign-in.
  std::expected<WebKitWebsiteDataManager*, std::string> make_website_data_manager() {
    PDV_TAKE(data_folder, resolve_app_data_folder(configuration_.identifier));
    PDV_TAKE(folder, prepare_web_data_folder(*data_folder));
    const std::string base = folder->string();
    const std::string cache = (*folder / "cache").string();
    auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                             base.c_str(), "base-cache-directory", cache.c_str(),
                                                             nullptr));
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                                 cookie_file_of(*folder).c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return manager;
  }

  std::expected<void, std::string> create_main_window() {
    const WindowConfiguration& settings = configuration_.main_window;

    // Asked before any web view exists, so the probe's context is gone
    // before the engine makes its own.
    compositing_ = choose_compositing(probe_gl_renderer());
    std::fprintf(stderr, "%s\n", compositing_line(compositing_).c_str());

    PDV_TAKE(website_data, make_website_data_manager());
    context_ = GObjectRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(*website_data));
    g_object_unref(*website_data);
    webkit_web_context_register_uri_scheme(context_.get(), std::string(kPrivateScheme).c_str(),
                                           &GtkWebviewHost::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kPrivateScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kPrivateScheme).c_str());
    // navigator.language and the page's Intl defaults follow the shop, not
    // the machine's locale.
    const char* languages[] = {configuration_.page_language.c_str(), nullptr};
    if (!configuration_.page_language.empty()) webkit_web_context_set_preferred_languages(context_.get(), languages);
    if (options_.allow_automation) {
      webkit_web_context_set_automation_allowed(context_.get(), TRUE);
      g_signal_connect(context_.get(), "automation-started", G_CALLBACK(&GtkWebviewHost::on_automation_started), this);
    }

    content_ = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    WebKitUserContentManager* content = content_.get();
    const std::string private_pages = std::string(kPrivateOrigin) + "/*";
    const char* allow_list[] = {private_pages.c_str(), nullptr};
    WebKitUserScript* bridge = webkit_user_script_new(
        std::string(bridge_script()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, bridge);
    webkit_user_script_unref(bridge);
    const std::string handler_name(kBridgeHandlerName);
    g_signal_connect(content, ("script-message-with-reply-received::" + handler_name).c_str(),
                     G_CALLBACK(&GtkWebviewHost::on_script_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler_name.c_str(), nullptr);

    WebKitSettings* web_settings = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
    webkit_settings_set_enable_developer_extras(web_settings, FALSE);
    if (!compositing_.accelerated_compositing) {
      webkit_settings_set_hardware_acceleration_policy(web_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                             "user-content-manager", content, "settings", web_settings,
                                             "is-controlled-by-automation", options_.allow_automation ? TRUE : FALSE,
                                             nullptr));
    g_object_unref(web_settings);
    g_signal_connect(web_view_, "decide-policy", G_CALLBACK(&GtkWebviewHost::on_decide_policy), this);
    g_signal_connect(web_view_, "create", G_CALLBACK(&GtkWebviewHost::on_create), this);
    g_signal_connect(web_view_, "web-process-terminated", G_CALLBACK(&GtkWebviewHost::on_web_process_terminated),
                     this);
    g_signal_connect(web_view_, "close", G_CALLBACK(&GtkWebviewHost::on_close_requested), this);

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, settings.title.c_str());
    gtk_window_set_default_size(window_, settings.width, settings.height);
    GdkGeometry geometry{};
    geometry.min_width = settings.min_width;
    geometry.min_height = settings.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    if (!settings.icon.rgba.empty()) {
      GBytes* pixels = g_bytes_new_static(settings.icon.rgba.data(), settings.icon.rgba.size());
      GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, settings.icon.width,
                                                  settings.icon.height, settings.icon.width * 4);
      g_bytes_unref(pixels);
      gtk_window_set_icon(window_, icon);
      g_object_unref(icon);
    }
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWebviewHost::on_window_destroyed), this);
    if (settings.fullscreen) gtk_window_fullscreen(window_);
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);

    webkit_web_view_load_uri(web_view_, std::string(kEntryUrl).c_str());
    // Long texts nobody came back for are let go even while the page is idle.
    expiry_source_ = g_timeout_add_seconds(
        30,
        +[](gpointer data) -> gboolean {
          static_cast<GtkWebviewHost*>(data)->bulk_->expire();
          return G_SOURCE_CONTINUE;
        },
        this);
    return {};
  }

  // Every request of the window under the private origin.
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkWebviewHost*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (uri == nullptr || !is_private_origin_url(uri)) {
      finish_with_error(request, "not a page of this program", G_IO_ERROR_NOT_FOUND);
      return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (answer_bulk_request(request, path != nullptr ? path : "", self->bulk_)) return;
    auto served = serve_asset(self->page_, self->configuration_.content_security_policy, kPrivateOrigin,
                              path != nullptr ? path : "");
    if (!served) {
      finish_with_error(request, served.error().c_str());
      return;
    }
    finish_with_body(request, std::move(served->body), served->media_type.c_str(), served->headers);
  }

  // One call of the page through window.pdvHost.
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* self = static_cast<GtkWebviewHost*>(data);
    auto posted = read_posted_message(value, *self->bulk_);
    auto message = posted ? parse_bridge_message(posted->text, std::move(posted->long_texts))
                          : std::expected<BridgeMessage, std::string>(std::unexpected(posted.error()));
    auto responder = std::make_shared<ScriptReplyResponder>(reply, jsc_value_get_context(value),
                                                            message ? message->command : std::string(), self->bulk_);
    if (!message) {
      responder->reject(message.error());
      return TRUE;
    }
    if (!self->started_) {
      responder->reject("Command " + message->command + " not found");
      return TRUE;
    }
    const char* uri = self->web_view_ != nullptr ? webkit_web_view_get_uri(self->web_view_) : nullptr;
    deliver_call(self->builder_.invoke_handler,
                 Invocation{.command = message->command,
                            .window_label = self->configuration_.main_window.label,
                            .page_url = uri != nullptr ? uri : "",
                            .arguments = std::move(message->arguments),
                            .responder = responder,
                            .state = self->state_,
                            .windows = self});
    return TRUE;
  }

  // Only pages of the private origin are shown; no new window is opened.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri == nullptr || !is_private_origin_url(uri)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;  // the default: use it
  }

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  // WebKit asks the owner of a view to close it (a WebDriver session that
  // ends, the page's own window.close()) and does nothing itself: the
  // window closes as it does by its close button, and the program ends.
  static void on_close_requested(WebKitWebView*, gpointer data) {
    auto* self = static_cast<GtkWebviewHost*>(data);
    if (self->window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(self->window_));
  }

  // The window and the view inside it are gone: nothing may reach them after
  // this, a late command for the window included.
  static void on_window_destroyed(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkWebviewHost*>(data);
    self->window_ = nullptr;
    self->web_view_ = nullptr;
    gtk_main_quit();
  }

  static PageProcessEnd page_process_end_of(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
      case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return PageProcessEnd::exceeded_memory_limit;
      case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        return PageProcessEnd::ended_by_host;
      case WEBKIT_WEB_PROCESS_CRASHED:
      default:
        return PageProcessEnd::crashed;
    }
  }

  // The page's process is gone while the window and the host live on: the
  // store stays open and calls already running finish on their threads (their
  // answers reach no page and are dropped). The program decides whether the
  // page is loaded again or replaced by a message.
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<GtkWebviewHost*>(data);
    PageProcessVerdict verdict;
    if (self->builder_.on_page_process_end) {
      verdict = self->builder_.on_page_process_end(page_process_end_of(reason), self->state_);
    }
    if (!verdict.reload) {
      self->give_up_page(verdict.message);
      return;
    }
    // Loaded from the main loop once this signal has returned, not from inside it.
    if (self->reload_source_ == 0) self->reload_source_ = g_idle_add(&GtkWebviewHost::reload_page, self);
  }

  static gboolean reload_page(gpointer data) {
    auto* self = static_cast<GtkWebviewHost*>(data);
    self->reload_source_ = 0;
    if (self->web_view_ != nullptr) webkit_web_view_load_uri(self->web_view_, std::string(kEntryUrl).c_str());
    return G_SOURCE_REMOVE;
  }

  // The web view leaves the window for good and a plain label takes its place.
  // The view is kept (unparented) until the host ends, so nothing that still
  // points at it, the automation session included, sees it freed.
  void give_up_page(const std::string& message) {
    if (web_view_ == nullptr || window_ == nullptr) return;
    if (reload_source_ != 0) {
      g_source_remove(reload_source_);
      reload_source_ = 0;
    }
    given_up_view_ = GObjectRef<GtkWidget>::share(GTK_WIDGET(web_view_));
    gtk_container_remove(GTK_CONTAINER(window_), given_up_view_.get());
    web_view_ = nullptr;

    GtkWidget* label = gtk_label_new(message.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_selectable(GTK_LABEL(label), FALSE);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_scale_new(1.6));
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
    gtk_widget_set_margin_start(label, 48);
    gtk_widget_set_margin_end(label, 48);
    gtk_widget_set_name(label, "page-stopped-message");
    gtk_container_add(GTK_CONTAINER(window_), label);
    gtk_widget_show_all(GTK_WIDGET(window_));
  }

  // Stops watching the automation session, and has it call the host no more.
  void forget_automation_session() {
    if (automation_ == nullptr) return;
    g_signal_handlers_disconnect_by_data(automation_, this);
    g_object_remove_weak_pointer(G_OBJECT(automation_), reinterpret_cast<gpointer*>(&automation_));
    automation_ = nullptr;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<GtkWebviewHost*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->configuration_.product_name.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // The session drives the one window there is.
    // Watched, not held: the session ends when the driver ends it, and a new
    // one can only start once the old one is gone.
    self->forget_automation_session();
    self->automation_ = session;
    g_object_add_weak_pointer(G_OBJECT(session), reinterpret_cast<gpointer*>(&self->automation_));
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer host) -> WebKitWebView* {
                       return static_cast<GtkWebviewHost*>(host)->web_view_;
                     }),
                     self);
  }

  HostBuilder builder_;
  ApplicationConfiguration configuration_;
  const EmbeddedPage& page_;
  GtkHostOptions options_;
  GObjectRef<WebKitWebContext> context_;
  GObjectRef<WebKitUserContentManager> content_;
  WebKitAutomationSession* automation_ = nullptr;  // the running session, null once it is gone
  WebKitWebView* web_view_ = nullptr;  // null once the page was given up or the window is gone
  GObjectRef<GtkWidget> given_up_view_;
  guint reload_source_ = 0;
  guint expiry_source_ = 0;
  GtkWindow* window_ = nullptr;
  CompositingChoice compositing_;  // chosen once, as the window is made
  std::shared_ptr<AppState> state_;
  // Long texts of the bridge on their way through the private scheme.
  std::shared_ptr<BulkTexts> bulk_ = std::make_shared<BulkTexts>(system_random());
  bool started_ = false;
};

}  // namespace

std::expected<std::unique_ptr<WebviewHost>, std::string> make_gtk_webview_host(
    HostBuilder builder, const ApplicationConfiguration& configuration, const EmbeddedPage& page,
    GtkHostOptions options) {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open the display"));
  return std::make_unique<GtkWebviewHost>(std::move(builder), configuration, page, options);
}

}  // namespace pdv::platform::linux_host
