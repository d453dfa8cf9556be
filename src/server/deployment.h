#pragma once
// The deployment record that mvctl writes into an instance directory, and the rules under
// which an instance counts as installed. Files are read afresh on every call.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace morvane {

struct Record {
  uint16_t port = 0;
  std::string endpoint;
  std::string core_version;
  bool uninstalled = false;  // always false in a returned record
};

// The record of <dir>/deployment.yaml when <dir>/.mvctl-managed is a regular file, the
// file is one YAML document making a valid record, and it is not marked uninstalled.
// Ignores the install-pending marker. Every problem gives none.
std::optional<Record> read_deployment_file(const std::filesystem::path& dir);

// Parses the text of a deployment.yaml (exact core-schema types, each known key at most
// once, other keys skipped); none when it is no valid record.
std::optional<Record> parse_deployment_record(std::string_view text);

// Whether anything exists at the install-pending marker of dir (links followed).
bool install_pending(const std::filesystem::path& dir);

// None while an install is pending, else read_deployment_file.
std::optional<Record> read_deployment(const std::filesystem::path& dir);

// The endpoint of the desktop instance's record, or "Morvane is not installed".
Result<std::string> require_installed();

}  // namespace morvane
