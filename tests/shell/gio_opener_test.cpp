// The opener against a real desktop set-up of the test's own: a default application
// (a recorder script) registered for web links, folders and text files, and a file
// manager on a private session bus.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "main_loop_helpers.h"
#include "platform/files.h"
#include "temp_dir.h"

namespace morvane {
namespace {

using testing::PrivateBus;
using testing::pump_until;

// Introspection data for the single file-manager method that reveal calls. The test exports it
// from a peer connection, so the opener's child process finds a file manager on the private bus.
constexpr const char* kFileManagerXml = R"xml(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg name="uris" type="as" direction="in"/><arg name="startup_id" type="s" direction="in"/>
    </method>
  </interface>
</node>)xml";

// Builds a private desktop in a temp dir: a recorder script is the default for https links,
// directories and plain text, and there is a log file to reveal. The child process sees this
// desktop through XDG_DATA_HOME, XDG_CONFIG_HOME and HOME.
class GioOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = root_ / "opened.txt";
    auto recorder = root_ / "recorder.sh";
    // The script appends its first argument as one line to the record file, so each launch adds
    // one line and opened() can count finished launches. Quoting "$1" keeps a link such as the one
    // with $(id) from being expanded by the shell, so the line matches it exactly.
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record_.string() << "'\n";
    // The Exec line runs the script directly, so it needs execute permission.
    chmod(recorder.c_str(), 0755);
    std::filesystem::create_directories(root_ / "data" / "applications");
    std::filesystem::create_directories(root_ / "config");
    // %u hands over one URI or path. MimeType lists the three types that mimeapps.list below maps
    // to this entry.
    std::ofstream(root_ / "data" / "applications" / "morvane-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
        << " %u\nMimeType=x-scheme-handler/https;inode/directory;text/plain;\n";
    // mimeapps.list under XDG_CONFIG_HOME makes the recorder the default for each of the three
    // types.
    std::ofstream(root_ / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=morvane-recorder.desktop\n"
           "inode/directory=morvane-recorder.desktop\ntext/plain=morvane-recorder.desktop\n";
    std::filesystem::create_directories(root_ / "logs");
    std::ofstream(root_ / "logs" / "server.txt") << "log\n";
  }

  // Runs the opener in a child process with this test's desktop; pumps the main context
  // meanwhile so a file manager served from this process can answer.
  std::string run_probe(const std::string& kind, const std::string& target) {
    const char* argv[] = {OPENER_PROBE, kind.c_str(), target.c_str(), nullptr};
    // Only stdout is piped, because the probe prints "ok" or the error text there.
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    g_subprocess_launcher_setenv(launcher, "XDG_DATA_HOME", (root_ / "data").c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "XDG_CONFIG_HOME", (root_ / "config").c_str(), TRUE);
    g_subprocess_launcher_setenv(launcher, "HOME", root_.c_str(), TRUE);
    GSubprocess* child = g_subprocess_launcher_spawnv(launcher, argv, nullptr);
    g_object_unref(launcher);
    EXPECT_NE(child, nullptr);
    // On a failed spawn it returns an empty string; the EXPECT above has already recorded the
    // failure.
    if (child == nullptr) return "";
    struct Output {
      std::string text;
      bool done = false;
    } output;
    // Uses async communicate, not sync, because the child may call a file manager that this
    // process exports, and that needs the main context to keep running.
    g_subprocess_communicate_utf8_async(
        child, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Output*>(data);
          char* text = nullptr;
          g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &text, nullptr,
                                               nullptr);
          // text stays null when finish fails, and the output then stays empty.
          if (text) out->text = text;
          g_free(text);
          out->done = true;
        },
        &output);
    pump_until([&] { return output.done; });
    g_object_unref(child);
    // Trailing newlines are stripped, so the probe's "ok\n" compares equal to "ok".
    std::string out = std::move(output.text);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // What the default application was asked to open, once it has run.
  std::vector<std::string> opened(std::size_t expected) {
    std::vector<std::string> lines;
    // Re-reads the whole file on each round, because the recorder runs on its own and may not have
    // written yet. A missing file reads as empty.
    pump_until([&] {
      lines.clear();
      std::istringstream in(read_file(record_).value_or(""));
      // GIO hands local files over as paths or as file URIs; compare paths.
      for (std::string line; std::getline(in, line);) {
        if (line.rfind("file://", 0) == 0) line.erase(0, 7);
        lines.push_back(line);
      }
      // Stops once at least `expected` lines are there. If time runs out it returns what was read,
      // so callers check the size.
      return lines.size() >= expected;
    });
    return lines;
  }

  std::string uri_of(const std::filesystem::path& path) { return "file://" + path.string(); }

  testing::TempDir temp_;
  // Initialising from temp_ works because temp_ is declared first, and members are initialised in
  // declaration order.
  std::filesystem::path root_ = temp_.path();
  std::filesystem::path record_;
};

TEST_F(GioOpenerTest, OpensLinksAndFoldersWithTheirDefaultApplication) {
  // Each test brings up its own bus, so the child's session bus carries only what the test
  // registers.
  PrivateBus bus;
  // The query holds & and $(id), to check that the link reaches the application unchanged.
  const std::string link = "https://docs.morvane.app/guide?a=1&b=$(id)";
  EXPECT_EQ(run_probe("url", link), "ok");
  // The application runs on its own; the next one is launched once this one has written.
  EXPECT_EQ(opened(1), std::vector<std::string>{link});
  // This launch starts only after opened(1) has seen the first line, so the two lines keep their
  // order.
  EXPECT_EQ(run_probe("path", (root_ / "logs").string()), "ok");
  auto lines = opened(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], link);
  EXPECT_EQ(lines[1], (root_ / "logs").string());
}

TEST_F(GioOpenerTest, ALinkWithNoApplicationFailsWithTheSystemText) {
  PrivateBus bus;
  // No desktop file handles this scheme, so the probe must print non-empty text other than "ok".
  std::string out = run_probe("url", "morvane-nothing-handles-this:x");
  EXPECT_NE(out, "ok");
  EXPECT_FALSE(out.empty());
}

TEST_F(GioOpenerTest, RevealAsksTheFileManagerToShowTheItem) {
  PrivateBus bus;
  GDBusConnection* manager = bus.connect_peer();
  std::vector<std::string> shown;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kFileManagerXml, nullptr);
  // Static, so the vtable outlives the registration. Only the method-call slot is set, and its
  // data is &shown.
  static const GDBusInterfaceVTable vtable{
      +[](GDBusConnection*, const char*, const char*, const char*, const char*,
          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        GVariantIter* uris;
        const char* startup;
        // "(as&s)" yields an iterator over the URIs and borrows the startup id without copying it.
        g_variant_get(parameters, "(as&s)", &uris, &startup);
        const char* uri;
        // With "&s" each string is borrowed, and g_variant_iter_loop frees the previous item on
        // each round.
        while (g_variant_iter_loop(uris, "&s", &uri)) {
          static_cast<std::vector<std::string>*>(data)->push_back(uri);
        }
        g_variant_iter_free(uris);
        // A null value sends an empty reply, so the opener's call completes.
        g_dbus_method_invocation_return_value(invocation, nullptr);
      },
      nullptr,
      nullptr,
      {}};
  g_dbus_connection_register_object(manager, "/org/freedesktop/FileManager1", node->interfaces[0],
                                    &vtable, &shown, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  // Flag 0 asks for the name with default behaviour. The bus daemon replies while the main context
  // is pumped.
  GVariant* owned = testing::call_and_pump(
      manager, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 0u));
  ASSERT_NE(owned, nullptr);
  g_variant_unref(owned);

  // Reveal must reach the file manager with the file's URI.
  EXPECT_EQ(run_probe("reveal", (root_ / "logs" / "server.txt").string()), "ok");
  EXPECT_EQ(shown, std::vector<std::string>{uri_of(root_ / "logs" / "server.txt")});
  // The default application must not run, so no record file may exist.
  EXPECT_FALSE(std::filesystem::exists(record_));
  g_object_unref(manager);
}

TEST_F(GioOpenerTest, RevealWithoutAFileManagerOpensTheFolder) {
  PrivateBus bus;
  // No one owns the file-manager name on this bus, and the test expects reveal to open the
  // containing folder with the default application instead.
  EXPECT_EQ(run_probe("reveal", (root_ / "logs" / "server.txt").string()), "ok");
  auto lines = opened(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (root_ / "logs").string());
}

}  // namespace
}  // namespace morvane
