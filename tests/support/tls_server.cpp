#include "support/tls_server.h"

#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "support/crypto_tls_cert.h"
#include "support/loopback_http.h"

namespace tw::test {

SelfSignedTlsServer::SelfSignedTlsServer() {
  char tmpl[] = "/tmp/tickwell-tls-XXXXXX";
  dir_ = ::mkdtemp(tmpl) ? tmpl : "/tmp";
  std::ofstream(dir_ + "/cert.pem") << kSelfSignedCert;
  std::ofstream(dir_ + "/key.pem") << kSelfSignedKey;
  server_ = std::make_unique<httplib::SSLServer>((dir_ + "/cert.pem").c_str(), (dir_ + "/key.pem").c_str());
  server_->Get(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  port_ = serveOnLoopback(*server_, thread_);
}

SelfSignedTlsServer::~SelfSignedTlsServer() {
  stopServing(*server_, thread_);
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace tw::test
