#include "server/install_marker.h"

#include <gtest/gtest.h>

#include "lifecycle_sandbox.h"
#include "server/deployment.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

class InstallMarker : public testing::LifecycleSandbox {};

TEST_F(InstallMarker, CreatedBesideTheInstanceAndDeletedAgain) {
  const fs::path marker = product_home() / "instances" / "desktop.install-pending";
  set_install_pending(instance_dir(), true);  // creates the missing parents
  EXPECT_TRUE(fs::is_regular_file(marker));
  EXPECT_EQ(fs::file_size(marker), 0u);
  EXPECT_FALSE(fs::exists(instance_dir()));

  install_desktop(5300);
  EXPECT_EQ(read_deployment(instance_dir()), std::nullopt);

  testing::write_test_file(marker, "left over");
  set_install_pending(instance_dir(), true);  // replaces, empty again
  EXPECT_EQ(fs::file_size(marker), 0u);

  set_install_pending(instance_dir(), false);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_TRUE(read_deployment(instance_dir()).has_value());
  set_install_pending(instance_dir(), false);  // a missing marker is no error
}

TEST_F(InstallMarker, FileSystemErrorsAreIgnored) {
  // The parent of the marker is a file: nothing can be created there.
  testing::write_test_file(product_home() / "instances", "not a directory");
  set_install_pending(instance_dir(), true);
  EXPECT_FALSE(fs::exists(product_home() / "instances" / "desktop.install-pending"));
  set_install_pending(instance_dir(), false);
}

}  // namespace
}  // namespace morvane
