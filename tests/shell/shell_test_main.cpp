// Every shell test process gets an X server of its own before GTK starts.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "xvfb_display.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // When --gtest_list_tests is among the arguments left after gtest's init, Xvfb and GTK are
  // skipped.
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing |= std::strcmp(argv[i], "--gtest_list_tests") == 0;
  std::unique_ptr<morvane::testing::XvfbDisplay> display;
  if (!listing) {
    auto started = morvane::testing::XvfbDisplay::start();
    if (!started) {
      std::fprintf(stderr, "cannot start Xvfb: %s\n", started.error().c_str());
      return 1;
    }
    display = std::move(*started);
    // DISPLAY is set before gtk_init_check so that GTK opens the new Xvfb. display stays alive
    // until RUN_ALL_TESTS returns.
    setenv("DISPLAY", display->name().c_str(), 1);
    if (!gtk_init_check(nullptr, nullptr)) {
      std::fprintf(stderr, "cannot open the display %s\n", display->name().c_str());
      return 1;
    }
  }
  return RUN_ALL_TESTS();
}
