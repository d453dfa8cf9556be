/*
 * Collects the builder's parts into ShellParts and hands them over, moved, to a new GtkApp at
 * build. The page source and a fresh invoke key are fixed when the builder is made, so the app
 * built from it uses that key for its bridge.
 */
#include "shell/gtk_shell.h"

#include "app/ipc_request.h"
#include "shell/gtk_app.h"

namespace morvane {
namespace {

class GtkShellBuilder : public ShellBuilder {
 public:
  explicit GtkShellBuilder(const PageSource& page) {
    parts_.page = page;
    // One key per builder, made once and shared by the bridge script and the checks of the app
    // built from it.
    parts_.invoke_key = new_invoke_key();
  }

  void single_instance(SecondInstanceHandler handler) override {
    parts_.on_second_instance = std::move(handler);
  }
  void sidecar(std::unique_ptr<SidecarService> service) override {
    parts_.sidecar = std::move(service);
  }
  void opener(std::unique_ptr<Opener> service) override { parts_.opener = std::move(service); }
  void manage(std::unique_ptr<AppState> state) override { parts_.state = std::move(state); }
  void invoke_handler(CommandHandler handler) override { parts_.commands = std::move(handler); }
  void setup(SetupStep step) override { parts_.setup = std::move(step); }
  void on_window_event(WindowEventHandler handler) override {
    parts_.on_window_event = std::move(handler);
  }

  // parts_ is moved out, so a later build would get empty parts; when GtkApp::build fails, its
  // error is returned and the app is destroyed.
  Result<std::unique_ptr<Shell>> build(AppContext context) override {
    auto app = std::make_unique<GtkApp>(std::move(parts_));
    if (auto built = app->build(context); !built) return fail(built.error());
    return std::unique_ptr<Shell>(std::move(app));
  }

 private:
  ShellParts parts_;
};

}  // namespace

// The embedded page; make_gtk_shell_with_page takes another, such as a development server's.
std::unique_ptr<ShellBuilder> make_gtk_shell() { return make_gtk_shell_with_page(kEmbeddedPage); }

std::unique_ptr<ShellBuilder> make_gtk_shell_with_page(const PageSource& page) {
  return std::make_unique<GtkShellBuilder>(page);
}

}  // namespace morvane
