/*
 * Starts the decoder with one end of a socketpair on kControlFd and speaks to it over that control
 * socket. Each connect() sends the child one end of a new socketpair over SCM_RIGHTS and keeps the
 * other end for request and reply frames. A ServiceProcess owns the child: its destructor kills
 * and reaps it unless wait_for_exit already did.
 */
#include "decoder-service/tests/service_client.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "decoder-service/wire.h"

extern char** environ;

namespace orvane::decoder_service::testing {

ServiceProcess::ServiceProcess(const std::string& path, const std::string& hook) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
  // Keep the child's end off the control descriptor itself, which dup2 would leave close-on-exec.
  const int child_end = fcntl(fds[1], F_DUPFD_CLOEXEC, kControlFd + 1);
  close(fds[1]);
  fds[1] = child_end;
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  if (!hook.empty()) variables.push_back("ORVANE_DECODER_TEST_HOOK=" + hook);
  std::vector<char*> envp;
  // envp points into `variables`, which must outlive posix_spawn.
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 in the child clears close-on-exec on kControlFd, so that descriptor survives exec while
  // every other one opened here is closed.
  posix_spawn_file_actions_adddup2(&actions, fds[1], kControlFd);
  std::string name = path;
  char* argv[] = {name.data(), nullptr};
  if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  // Only the child keeps this end, so the test sees end of stream when the child closes it.
  close(fds[1]);
  control_ = fds[0];
}

ServiceProcess::~ServiceProcess() {
  close(control_);
  if (pid_ > 0) {
    // SIGKILL then waitpid reaps the child; after wait_for_exit, pid_ is -1 and this is skipped.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

int ServiceProcess::connect() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return -1;
  // SCM_RIGHTS must ride on at least one byte of data on a stream socket.
  std::uint8_t byte = 0;
  iovec data{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &fds[1], sizeof(int));
  // MSG_NOSIGNAL turns a write to a dead decoder into a failed call instead of a SIGPIPE that
  // would end the test.
  const bool sent = sendmsg(control_, &message, MSG_NOSIGNAL) == 1;
  // The decoder now holds its own copy; closing ours lets the returned end see end of stream when
  // the decoder goes away.
  close(fds[1]);
  if (!sent) {
    close(fds[0]);
    return -1;
  }
  return fds[0];
}

int ServiceProcess::wait_for_exit() {
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

bool send_request(int connection, std::uint32_t max_pixel_size, std::span<const std::uint8_t> png) {
  std::uint8_t header[kRequestHeaderLength];
  // Request header: the size limit, then the PNG's length, 4 bytes each.
  put_u32(header, max_pixel_size);
  put_u32(header + 4, static_cast<std::uint32_t>(png.size()));
  const std::span<const std::uint8_t> parts[] = {header, png};
  return send_all(connection, parts);
}

std::optional<ReplyFrame> receive_reply(int connection) {
  SocketSource source(connection);
  std::uint8_t header[kReplyHeaderLength];
  // End of stream before a full header means no reply, which the tests read as the decoder having
  // stopped.
  if (!source.read_exact(header)) return std::nullopt;
  // Reply header: width, height, then the count of pixel bytes to read.
  ReplyFrame reply{get_u32(header), get_u32(header + 4), {}};
  reply.pixels.resize(get_u32(header + 8));
  if (!source.read_exact(reply.pixels)) return std::nullopt;
  return reply;
}

}  // namespace orvane::decoder_service::testing
