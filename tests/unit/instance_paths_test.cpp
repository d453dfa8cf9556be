// Telling instance directories apart: same_path and the migration-source filter.

#include <gtest/gtest.h>

#include "lifecycle_sandbox.h"
#include "server/migration_source.h"
#include "server/same_path.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class InstancePaths : public testing::LifecycleSandbox {};

TEST_F(InstancePaths, SamePathResolvesExistingPathsAndComparesOthersByComponent) {
  const fs::path real = root.path() / "real";
  fs::create_directories(real / "sub");
  fs::create_directory_symlink(real, root.path() / "link");
  const struct {
    fs::path a;
    fs::path b;
    bool same;
  } cases[] = {
      {real, real, true},
      {real.string() + "/", real, true},
      {real.string() + "//", real, true},
      {real / "sub" / "..", real, true},
      {real / "." / "sub", real / "sub", true},
      {root.path() / "link", real, true},
      {root.path() / "link" / "sub", real / "sub", true},
      {real / "sub", real, false},
      // Missing paths: compared as spelled, by component.
      {root.path() / "gone" / "x/", root.path() / "gone" / "x", true},
      {root.path() / "gone" / "./x", root.path() / "gone" / "x", true},
      {root.path() / "gone" / "x" / "..", root.path() / "gone", false},
      {root.path() / "gone", real, false},
      {"rel/a", "rel//a/", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
  }
}

TEST_F(InstancePaths, MigrationSourcesAreInstalledOtherInstances) {
  const fs::path other = root.path() / "other";
  testing::write_instance_record(other, 6000);
  const fs::path bare = root.path() / "bare";  // no deployment.yaml
  fs::create_directories(bare);
  const fs::path yaml_dir = root.path() / "yamldir";  // deployment.yaml is a directory
  fs::create_directories(yaml_dir / "deployment.yaml");
  const fs::path linked = root.path() / "linked";  // deployment.yaml is a link to a file
  fs::create_directories(linked);
  fs::create_symlink(other / "deployment.yaml", linked / "deployment.yaml");
  install_desktop(5300);
  fs::create_directory_symlink(instance_dir(), root.path() / "desktop-link");

  const struct {
    json instance;
    bool kept;
  } cases[] = {
      {{{"dir", other.string()}, {"status", "running"}}, true},
      {{{"dir", other.string()}}, true},
      {{{"dir", other.string()}, {"status", 3}}, true},
      {{{"dir", other.string()}, {"status", "not_installed"}}, false},
      {{{"dir", other.string()}, {"status", "Not_installed"}}, true},
      {{{"dir", 7}}, false},
      {{{"status", "running"}}, false},
      {{{"dir", bare.string()}}, false},
      {{{"dir", yaml_dir.string()}}, false},
      {{{"dir", linked.string()}}, true},
      {{{"dir", instance_dir().string()}}, false},
      {{{"dir", instance_dir().string() + "/"}}, false},
      {{{"dir", (root.path() / "desktop-link").string()}}, false},
      {{{"dir", (instance_dir() / ".." / "desktop").string()}}, false},
      {json::array({other.string()}), false},
      {json(other.string()), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(filter_migration_source(c.instance, instance_dir()), c.kept) << c.instance.dump();
  }
}

}  // namespace
}  // namespace morvane
