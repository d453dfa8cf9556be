#pragma once
// The thread on which the shell delivers the requests that run beside the ordered ones
// (status, see runs_beside), so that a health probe waiting on a hung server holds no other
// command. Requests of one command with the same arguments that wait together while the lane
// is busy are answered by one run: each answer is still computed after its request arrived,
// and a slow run never lets the page's polls pile up behind it.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/dispatcher.h"

namespace morvane {

class BesideLane {
 public:
  // Runs one request and answers it once.
  using Run = std::function<void(const std::string& command, const IpcPayload&, IpcReply)>;

  explicit BesideLane(Run run);
  // Answers what still waits, then ends the thread.
  ~BesideLane();
  BesideLane(const BesideLane&) = delete;
  BesideLane& operator=(const BesideLane&) = delete;

  void push(std::string command, IpcPayload payload, IpcReply reply);

 private:
  struct Waiting {
    std::string command;
    IpcPayload payload;
    std::vector<IpcReply> replies;
  };
  void loop();

  Run run_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Waiting> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace morvane
