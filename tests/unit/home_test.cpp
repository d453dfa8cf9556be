/*
 * Tests home_dir, desktop_instance_dir and install_pending_path. home_dir takes MORVANE_HOME as
 * given when set and not empty, resolving a relative value against the working directory at each
 * call. Otherwise it uses XDG_DATA_HOME/Morvane, then a home directory's .local/share/Morvane,
 * then TMPDIR/Morvane. desktop_instance_dir appends instances/desktop, and install_pending_path
 * names a sibling after the path's last component.
 */
#include "server/home.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "reduced_privileges.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "test_files.h"

namespace morvane {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

TEST(HomeDir, UsesMorvaneHomeAsGivenWithNothingAppended) {
  ScopedEnv home;
  home.set("MORVANE_HOME", "/srv/mv");
  EXPECT_EQ(home_dir(), "/srv/mv");
  EXPECT_EQ(desktop_instance_dir(), "/srv/mv/instances/desktop");
  EXPECT_EQ(install_pending_path(desktop_instance_dir()),
            "/srv/mv/instances/desktop.install-pending");
}

TEST(HomeDir, TrailingSeparatorChangesNothing) {
  ScopedEnv home;
  home.set("MORVANE_HOME", "/srv/mv/");
  // The trailing separator is dropped, so no empty component appears before "instances".
  EXPECT_EQ(desktop_instance_dir(), "/srv/mv/instances/desktop");
}

TEST(HomeDir, RelativeHomeIsResolvedAgainstTheWorkingDirectoryAtEachCall) {
  TempDir a, b;
  const auto saved = std::filesystem::current_path();
  ScopedEnv home;
  home.set("MORVANE_HOME", "mv");
  std::filesystem::current_path(a.path());
  EXPECT_EQ(desktop_instance_dir(), a.path() / "mv/instances/desktop");
  std::filesystem::current_path(b.path());
  EXPECT_EQ(desktop_instance_dir(), b.path() / "mv/instances/desktop");
  // Restored by hand so later tests run in the original working directory.
  std::filesystem::current_path(saved);
}

TEST(HomeDir, EmptyOrUnsetHomeFallsBackToTheLocalDataFolder) {
  ScopedEnv data;
  data.set("XDG_DATA_HOME", "/data/home");
  for (std::optional<std::string> value :
       {std::optional<std::string>(""), std::optional<std::string>()}) {
    ScopedEnv home;
    home.set("MORVANE_HOME", value);
    EXPECT_EQ(desktop_instance_dir(), "/data/home/Morvane/instances/desktop");
  }
}

TEST(HomeDir, WithoutAnyDataFolderTheTemporaryDirectoryIsUsed) {
  ScopedEnv home;
  home.set("MORVANE_HOME", std::nullopt);
  ScopedEnv data;
  data.set("XDG_DATA_HOME", std::nullopt);
  ScopedEnv user_home;
  user_home.set("HOME", std::nullopt);
  ScopedEnv tmp;
  tmp.set("TMPDIR", "/scratch");
  // The password database may still name a home; only without one is the temp dir used.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
    EXPECT_EQ(home_dir(), std::filesystem::path(entry->pw_dir) / ".local/share/Morvane");
    // Root can see the fallback too, as a user the database does not know.
    const auto in_temp = [] { EXPECT_EQ(home_dir(), "/scratch/Morvane"); };
    if (geteuid() == 0) EXPECT_TRUE(testing::run_as_unknown_user(in_temp));
  } else {
    EXPECT_EQ(home_dir(), "/scratch/Morvane");
  }
}

TEST(InstallPendingPath, IsASiblingNamedAfterTheLastComponent) {
  // Trailing separators and "." are dropped before the name is taken, while ".." is kept as a
  // component, so "/a/.." gives a file named only ".install-pending" inside it; an existing
  // extension stays in the name.
  const struct {
    const char* dir;
    const char* marker;
  } cases[] = {
      {"/a/b", "/a/b.install-pending"},     {"/a/b/", "/a/b.install-pending"},
      {"/a/b/.", "/a/b.install-pending"},   {"/", "/.install-pending"},
      {"/a/..", "/a/../.install-pending"},  {"mv", "mv.install-pending"},
      {"/a/b.c", "/a/b.c.install-pending"},
  };
  for (const auto& c : cases) EXPECT_EQ(install_pending_path(c.dir), c.marker) << c.dir;
}

TEST(InstallPendingPath, KeepsTheBytesOfANameThatIsNotUtf8) {
  // The path is built from native bytes, so the byte that is not valid UTF-8 is kept unchanged
  // rather than replaced.
  EXPECT_EQ(install_pending_path("/a/d\xff").native(), "/a/d\xff.install-pending");
}

}  // namespace
}  // namespace morvane
