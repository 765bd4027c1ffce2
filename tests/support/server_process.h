#pragma once
// Runs the service binary as a child process for start-up and end-to-end
// tests, with its own environment and working directory.
#include "support/test_env.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvel::testing {

// The settings a test service starts with: the test databases, the given
// token secret and placeholder mail settings (the service refuses to start
// without them). Entries of extra are added or replace these.
inline std::map<std::string, std::string> service_env(const std::string& jwt_secret,
                                                     const std::map<std::string, std::string>& extra = {}) {
  std::map<std::string, std::string> env{{"PATH", "/usr/bin:/bin"},
                                         {"JWT_SECRET", jwt_secret},
                                         {"POSTGRES_CONN", env_or_empty("TEST_POSTGRES_CONN")},
                                         {"MSSQL_CONN", env_or_empty("TEST_ERP_CONN")},
                                         {"AZURE_TENANT_ID", "tenant"},
                                         {"AZURE_CLIENT_ID", "client"},
                                         {"AZURE_CLIENT_SECRET", "secret"},
                                         {"MAIL_FROM", "noreply@example.com"},
                                         // No load balancer waits for these to leave.
                                         {"SHUTDOWN_DRAIN_SECONDS", "1"}};
  for (const auto& [k, v] : extra) env[k] = v;
  return env;
}

// The LISTEN_ADDR of a test service on a local port.
inline std::string local_address(int port) { return "127.0.0.1:" + std::to_string(port); }

class ServerProcess {
 public:
  // env replaces the whole environment of the child.
  ServerProcess(std::map<std::string, std::string> env, std::filesystem::path workdir)
      : workdir_(std::move(workdir)), log_(workdir_ / "server.log") {
    std::filesystem::create_directories(workdir_);
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(workdir_.c_str()) != 0) _exit(127);
      int fd = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      clearenv();
      for (auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      execl(KORVEL_SERVER_BINARY, KORVEL_SERVER_BINARY, nullptr);
      _exit(127);
    }
  }
  ~ServerProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Waits for the process to end; returns its exit status, or -1 on timeout.
  int wait_exit(std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

  void signal(int sig) { kill(pid_, sig); }
  pid_t pid() const { return pid_; }

  std::string output() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Waits until the output holds needle.
  bool wait_for_output(const std::string& needle, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (output().find(needle) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::filesystem::path workdir_, log_;
  pid_t pid_ = -1;
  bool exited_ = false;
};

// Waits until something accepts connections on the loopback port: the
// service logs that it runs just before its listener is up.
inline bool wait_for_port(int port, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    if (up) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A free loopback port, found by binding port 0.
inline int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

struct HttpResult {
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // lower-case names
};

// One HTTP request with libcurl (no redirects followed).
inline HttpResult http_request(const std::string& method, const std::string& url,
                               const std::vector<std::string>& headers = {}, const std::string& body = {}) {
  HttpResult out;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  // An answer to HEAD announces a body it does not carry.
  if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (!body.empty() || method == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* ud) {
    static_cast<std::string*>(ud)->append(p, s * n);
    return s * n;
  });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, +[](char* p, size_t s, size_t n, void* ud) {
    std::string line(p, s * n);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
      while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
      (*static_cast<std::map<std::string, std::string>*>(ud))[name] = value;
    }
    return s * n;
  });
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out.headers);
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return out;
}

}  // namespace korvel::testing
