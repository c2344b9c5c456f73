#include "checks/url_check.h"

#include <gtest/gtest.h>

#include "support/agent_process.h"
#include "support/fake_env.h"
#include "support/log_capture.h"
#include "support/loopback_server.h"
#include "support/test_certificate.h"

namespace {

using checks::CheckResult;
using checks::UrlCheck;
using testing_support::LoopbackServer;
using testing_support::ServerBehaviour;
using Params = std::map<std::string, std::string>;

TEST(UrlCheck, ParseUrl) {
  const std::pair<const char*, const char*> table[] = {
      {"http://server1", "http server1 80 /"},
      {"HTTPS://Server1:81/a/b?c=d#e", "https Server1 81 /a/b?c=d#e"},
      {"https://server1", "https server1 443 /"},
      {"server1/status", "http server1 80 /status"},
      {"ftp://server1/", "http server1 80 /"},
      {"server1/r?u=https://x", "http x 80 /"},
      {"http://user:secret@server1/", "http user secret@server1 /"},
  };
  for (const auto& c : table) {
    const UrlCheck::Target t = UrlCheck::parse_url(c.first);
    EXPECT_EQ((t.https ? "https " : "http ") + t.host + " " + t.port + " " + t.path, c.second);
  }
}

CheckResult run(const Params& params, int timeout_seconds = 10) {
  testing_support::FakeEnv env(timeout_seconds);
  return UrlCheck(false, env).execute(params);
}

std::string local_url(const LoopbackServer& server, const std::string& path = "/",
                      const std::string& scheme = "http", const std::string& host = "127.0.0.1") {
  return scheme + "://" + host + ":" + std::to_string(server.port()) + path;
}

const char* const html_page =
    "HTTP/1.1 200 OK\r\nServer: test\r\nContent-Type: TEXT/HTML; charset=utf-8\r\n\r\n"
    "<html><body>\r\nGreetings world\r\nHel\r\nlo\r\n</body></html>\r\n";

TEST(UrlCheck, Verdicts) {
  const std::string json = "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\n\r\n{}";
  const struct {
    std::string reply;
    Params params;
    bool up;
    const char* text;
  } table[] = {
      {"HTTP/1.1 200 OK\r\n\r\n", {}, true, "200 OK"},  // no header at all
      {"HTTP/1.0 404 Not Found\r\nA: b\r\n\r\n", {{"Status", "404"}}, true, "404 Not Found"},
      {"HTTP/1.0 404 Not Found\r\nA: b\r\n\r\n", {}, false, "404 Not Found"},
      {"HTTP/1.1 301 Moved Permanently\r\nLocation: /x\r\n\r\n",
       {{"Status", "0"}},
       false,
       "301 Moved Permanently"},
      {"HTTP/1.1 200\r\n\r\n", {}, true, "200 "},
      {"HTTP/1.1 200 A#B \"C\"\r\n\r\n", {}, true, "200 A{35}B {34}C{34}"},
      {html_page, {{"Text to find", "Greetings world"}}, true, "200 OK"},
      {html_page, {{"Text to find", "greetings world"}}, false, "200 OK Text not found "},
      {json, {{"Text to find", "missing"}}, true, "200 OK"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.reply);
    LoopbackServer server({c.reply});
    Params params = c.params;
    params["URL"] = local_url(server);
    const CheckResult result = run(params);
    EXPECT_TRUE(result.executed) << result.error_message;
    EXPECT_EQ(result.up, c.up);
    EXPECT_EQ(result.result_string, c.text);
  }
}

TEST(UrlCheck, FailuresAndTheirLog) {
  LoopbackServer ssh({"SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n", false});
  LoopbackServer status_only({"HTTP/1.0 200 OK\r\nServer: x\r\n", false});
  LoopbackServer endless_line({std::string(2 * 1024 * 1024, 'x'), false});  // over the 1 MiB bound
  LoopbackServer plain({"HTTP/1.0 200 OK\r\n\r\n", false});
  const int refused = testing_support::free_port();
  const struct {
    Params params;
    const char* message;
  } table[] = {
      {{{"URL", local_url(ssh)}}, "Invalid response"},
      {{{"URL", local_url(status_only)}}, "End of file"},
      {{{"URL", local_url(endless_line)}}, "Element not found"},
      {{{"URL", local_url(plain, "/", "https")}}, "wrong version number"},
      {{{"URL", "http://127.0.0.1:" + std::to_string(refused) + "/"}}, "Connection refused"},
      {{{"URL", "http://nohost.invalid/"}}, "Host not found (authoritative)"},
      {{{"URL", "http://127.0.0.1/\r\nX-Injected: 1"}}, "Invalid URL"},
      {{}, "Required parameter expected"},
      {{{"URL", "http://127.0.0.1/"}, {"Status", ""}}, "Unexpected exception"},
  };
  testing_support::LogCapture capture(logger::Logger::Error);
  for (const auto& c : table) {
    const CheckResult result = run(c.params);
    EXPECT_FALSE(result.executed);
    EXPECT_EQ(result.error_message, c.message);
  }
  EXPECT_EQ(capture.messages(),
            (std::vector<std::string>{
                "Error: Invalid response", "Error: Read headers failed: End of file",
                "Error: Read status failed: Element not found",
                "Error: Handshake failed: wrong version number",
                "Error: Connect failed: Connection refused",
                "Error: Resolve failed: Host not found (authoritative)", "Error: Invalid URL",
                "Error: URL check Error: URL parameter missing.",
                "Error: Required parameter expected", "Error: Unexpected exception"}));
}

TEST(UrlCheck, LogShowsTheUrl) {
  testing_support::LogCapture capture(logger::Logger::Trace);
  LoopbackServer server({"HTTP/1.1 200 OK\r\n\r\n"});
  const std::string url = local_url(server);
  run({{"URL", url}, {"Status", "200"}});
  EXPECT_TRUE(capture.contains("Debug: Checking HTTP URL " + url + " for 200 status"));
  EXPECT_TRUE(capture.contains("Trace: Check finished. Code is 200 (OK)"));
  run({{"URL", url + std::string(300, 'x')}});
  EXPECT_TRUE(capture.contains("Debug: Checking HTTP URL " +
                               (url + std::string(300, 'x')).substr(0, 255) +
                               "... for non-fail status"));
}

TEST(UrlCheck, SilentServerTimesOutAndIsLeft) {
  LoopbackServer silent({"", true, false});
  const CheckResult result = run({{"URL", local_url(silent)}}, 1);
  EXPECT_FALSE(result.executed);
  EXPECT_EQ(result.error_message, "Timed out after 1 s");
  EXPECT_TRUE(silent.wait_for_closed(1, 30));
}

TEST(UrlCheck, Https) {
  testing_support::CertificateOptions options;
  options.expires_in_seconds = -86400;
  const testing_support::TestCertificate expired = testing_support::make_certificate(options);
  const struct {
    const char* host;
    bool close_notify;
    const char* server_name;
  } table[] = {
      {"127.0.0.1", true, ""},
      {"127.0.0.1", false, ""},  // cut after the body: still the end of the body
      {"localhost", true, "localhost"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(std::string(c.host) + (c.close_notify ? " close_notify" : " cut"));
    ServerBehaviour behaviour{html_page};
    behaviour.certificate = &expired;
    behaviour.close_notify = c.close_notify;
    LoopbackServer server(behaviour);
    const CheckResult result = run({{"URL", local_url(server, "/a/b?c=d#e", "https", c.host)},
                                    {"Text to find", "Greetings world"}});
    EXPECT_TRUE(result.executed) << result.error_message;
    EXPECT_TRUE(result.up);
    EXPECT_EQ(result.result_string, "200 OK");
    EXPECT_EQ(server.last_server_name(), c.server_name);
    EXPECT_EQ(server.last_request(), std::string("GET /a/b?c=d#e HTTP/1.0\r\nHost: ") + c.host +
                                         "\r\nAccept: */*\r\nConnection: close\r\n\r\n");
  }
}

}  // namespace
