// The HTTP client on libcurl: a time-out per request, TLS verification on,
// redirects followed to https only (or not at all, when the request says so);
// one easy handle per request, or one kept by a session.
#include <curl/curl.h>

#include <cctype>
#include <mutex>

#include "platform/net.h"

namespace tw {
namespace {

void initOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string* body;
  size_t cap;
  bool unread;  // the caller wants no body: the transfer ends at its first byte
  bool over = false;
  bool stopped = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (sink->unread) {
    sink->stopped = true;
    return 0;  // curl ends the transfer; the status is already known
  }
  if (sink->body->size() + n > sink->cap) {
    sink->over = true;
    return 0;  // curl ends the transfer
  }
  sink->body->append(data, n);
  return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* headers = static_cast<Headers*>(user);
  std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) headers->clear();  // a new response after a redirect
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    auto trim = [](std::string_view s) {
      while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
      while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
      return std::string(s);
    };
    headers->emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return size * count;
}

// One request on curl, a fresh or a kept easy handle (reset to defaults; a
// kept handle keeps its open connections).
Result<HttpResponse> perform(CURL* curl, const HttpRequest& req) {
  HttpResponse resp;
  curl_slist* list = nullptr;
  for (auto& [k, v] : req.headers) list = curl_slist_append(list, (k + ": " + v).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  if (req.method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  if (!req.body.empty() || req.method == "POST" || req.method == "PUT") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, req.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A redirect may lead only to https: one to plain http fails the request.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, req.followRedirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tickwell/" TICKWELL_VERSION);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  Sink sink{&resp.body, req.maxBody, !req.readBody};
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // An announced length over the cap fails before anything is read.
  if (req.readBody) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.maxBody));
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &resp.headers);
  CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &resp.status);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(list);
  if (sink.over || rc == CURLE_FILESIZE_EXCEEDED)
    return fail("the answer is larger than " + std::to_string(req.maxBody / kMiB) + " MiB");
  if (rc == CURLE_WRITE_ERROR && sink.stopped) return resp;  // the body was not wanted
  if (rc != CURLE_OK) return fail(curl_easy_strerror(rc));
  return resp;
}

class CurlHttpClient final : public HttpClient {
 public:
  Result<HttpResponse> send(const HttpRequest& req) override {
    initOnce();
    CURL* curl = curl_easy_init();
    if (!curl) return fail("cannot create an HTTP request");
    auto r = perform(curl, req);
    curl_easy_cleanup(curl);
    return r;
  }
};

class CurlHttpSession final : public HttpClient {
 public:
  ~CurlHttpSession() override {
    if (curl_) curl_easy_cleanup(curl_);
  }
  Result<HttpResponse> send(const HttpRequest& req) override {
    std::lock_guard lock(m_);
    initOnce();
    if (!curl_) curl_ = curl_easy_init();
    if (!curl_) return fail("cannot create an HTTP request");
    curl_easy_reset(curl_);  // every option back to its default; connections stay
    return perform(curl_, req);
  }

 private:
  std::mutex m_;
  CURL* curl_ = nullptr;
};

}  // namespace

std::shared_ptr<HttpClient> curlHttpClient() { return std::make_shared<CurlHttpClient>(); }
std::shared_ptr<HttpClient> curlHttpSession() { return std::make_shared<CurlHttpSession>(); }

}  // namespace tw
