#pragma once
// The size of mvctl's download cache, from which the control panel shows install progress.

#include <cstdint>
#include <filesystem>

namespace morvane {

class App;

// <home>/tools/cache
std::filesystem::path tools_cache_dir();

// Total bytes of everything below root that is neither a directory nor a symbolic link.
// Links are neither followed nor counted; unreadable directories and entries are skipped;
// a missing root gives 0. Walks with an explicit stack, so depth costs no thread stack.
std::uint64_t tools_cache_size(const std::filesystem::path& root);
std::uint64_t tools_cache_size();

// The body of download_bytes: the cache's size, measured on the blocking pool while the
// caller waits; 0 when the walk fails.
std::uint64_t download_bytes(App& app);

}  // namespace morvane
