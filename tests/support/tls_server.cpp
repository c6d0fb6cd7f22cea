#include "support/tls_server.h"

#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "support/crypto_tls_cert.h"

namespace tw::test {

SelfSignedTlsServer::SelfSignedTlsServer() {
  char tmpl[] = "/tmp/tickwell-tls-XXXXXX";
  dir_ = ::mkdtemp(tmpl) ? tmpl : "/tmp";
  std::ofstream(dir_ + "/cert.pem") << kSelfSignedCert;
  std::ofstream(dir_ + "/key.pem") << kSelfSignedKey;
  server_ = std::make_unique<httplib::SSLServer>((dir_ + "/cert.pem").c_str(), (dir_ + "/key.pem").c_str());
  server_->Get(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds{1});
}

SelfSignedTlsServer::~SelfSignedTlsServer() {
  server_->stop();
  thread_.join();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace tw::test
