# The sanitizers' run-time settings for the tests and fuzz targets of a sanitizer build.
# Sourced by scripts/test and scripts/fuzz with the sanitizer: address or thread.

sanitizer_environment() {
  local supp
  supp="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  # Reports name functions, files and lines.
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
  export TSAN_SYMBOLIZER_PATH=$ASAN_SYMBOLIZER_PATH
  # GLib's slice allocator hides its blocks from the sanitizers; plain malloc shows them.
  export G_SLICE=always-malloc G_DEBUG=gc-friendly
  case "$1" in
    address)
      # Whole allocation stacks, so that a leak is told apart by every frame it went through.
      export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=40:strict_init_order=1:check_initialization_order=1
      export LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
      # GTK's settings without animations (xdg/gtk-3.0/settings.ini): their leak inside GTK
      # has no frame a suppression could name (a button's transition in a print dialog, say).
      export XDG_CONFIG_DIRS=$supp/xdg:${XDG_CONFIG_DIRS:-/etc/xdg}
      export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
      ;;
    thread)
      # The first report ends the process: test processes end through _Exit, which skips
      # the exit status ThreadSanitizer would otherwise set.
      export TSAN_OPTIONS=suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1
      ;;
  esac
}
