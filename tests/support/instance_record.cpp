/*
 * Writes an instance directory's files and the pending-install marker through write_test_file,
 * which creates missing parent directories.
 */
#include "instance_record.h"

#include "server/home.h"
#include "test_files.h"

namespace morvane::testing {

void write_instance_record(const std::filesystem::path& dir, uint16_t port,
                           const std::string& core_version) {
  write_test_file(dir / ".mvctl-managed", "");
  write_test_file(dir / "deployment.yaml",
                  "port: " + std::to_string(port) + "\nendpoint: http://127.0.0.1:" +
                      std::to_string(port) + "\ncore_version: " + core_version + "\n");
}

void write_install_pending_marker(const std::filesystem::path& dir) {
  write_test_file(install_pending_path(dir), "");
}

}  // namespace morvane::testing
