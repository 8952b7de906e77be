#pragma once
// A job run in a child process, forked when the worker is made, which answers
// one request at a time over a pipe for as long as the worker lives.
//
// For a measurement that must not share this process's state: SQLCipher's
// memory security, once turned on by any encrypted connection, holds for
// every connection of the process, so a figure of the plain engine is taken
// in a child forked before the first encrypted database is opened.

#include <sys/types.h>

#include <cstdint>
#include <functional>

namespace pdv::bench {

class ChildWorker {
 public:
  // The job runs in the child; a job that throws makes the request fail.
  using Job = std::function<std::int64_t(std::uint64_t request)>;

  explicit ChildWorker(Job job);
  ChildWorker(const ChildWorker&) = delete;
  ChildWorker& operator=(const ChildWorker&) = delete;
  ~ChildWorker();

  // The job's answer to one request; throws std::runtime_error when the job
  // failed (its message is on standard error) or the child is gone.
  std::int64_t ask(std::uint64_t request);

 private:
  pid_t child_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
};

}  // namespace pdv::bench
