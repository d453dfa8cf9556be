/*
 * Opens URLs and files through GIO's default-handler lookup, turning paths into absolute file URIs
 * first. reveal asks the FileManager1 service on the session bus to ShowItems, with a 5 s timeout.
 * When the bus or the call fails, it opens the item's parent folder instead.
 */
#include "platform/gio_opener.h"

#include <gio/gio.h>

#include <memory>

namespace morvane {
namespace {

constexpr int kFileManagerTimeoutMs = 5000;

template <class T>
using GPtr = std::unique_ptr<T, decltype(&g_object_unref)>;

struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};

std::string take_message(GError* error) {
  // Takes ownership so that the error is freed; a null error gives a fixed text.
  std::unique_ptr<GError, GErrorDeleter> owned(error);
  return owned ? owned->message : "unknown error";
}

std::filesystem::path absolute_or_same(const std::filesystem::path& path) {
  std::error_code error;
  // If the absolute form cannot be built, the path is used as given.
  auto absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute;
}

std::string file_uri(const std::filesystem::path& path) {
  GPtr<GFile> file(g_file_new_for_path(absolute_or_same(path).c_str()), g_object_unref);
  std::unique_ptr<char, decltype(&g_free)> uri(g_file_get_uri(file.get()), g_free);
  return uri.get();
}

Result<void> launch_default(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    return fail(take_message(error));
  }
  return {};
}

}  // namespace

Result<void> GioOpener::open_url(const std::string& url) { return launch_default(url); }

Result<void> GioOpener::open_path(const std::filesystem::path& path) {
  return launch_default(file_uri(path));
}

Result<void> GioOpener::reveal(const std::filesystem::path& path) {
  GError* error = nullptr;
  GPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error), g_object_unref);
  if (bus) {
    // ShowItems takes an array of URIs and a startup id. ^as reads a NULL-terminated array, here
    // holding one URI, and the id is left empty.
    const char* uris[] = {nullptr, nullptr};
    std::string uri = file_uri(path);
    uris[0] = uri.c_str();
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, &error);
    if (reply) {
      g_variant_unref(reply);
      return {};
    }
  }
  // error was set by whichever of the two steps failed, and it is freed before the fallback.
  if (error) g_error_free(error);
  return open_path(absolute_or_same(path).parent_path());
}

}  // namespace morvane
