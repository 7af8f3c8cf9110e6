#pragma once
// Owners of libcurl's handles, for the platform's own sources (the library is
// linked privately, so only files of platform/foundation include this). Each is a
// std::unique_ptr: move-only, freed once, release(), get() and reset() as usual.
#include <curl/curl.h>

#include <memory>

namespace foundation {

struct CurlEasyFree {
    void operator()(CURL* c) const noexcept { curl_easy_cleanup(c); }
};
// An easy handle (curl_easy_init); null when curl could not make one.
using CurlEasy = std::unique_ptr<CURL, CurlEasyFree>;

struct CurlSlistFree {
    void operator()(curl_slist* l) const noexcept { curl_slist_free_all(l); }
};
// A header list (curl_slist_append); null is the empty list.
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistFree>;

// Appends text to list. curl returns a new head on success and leaves the list as
// it was on failure, so the old head is never freed here; false when out of memory.
inline bool append(CurlSlist& list, const char* text) {
    curl_slist* head = curl_slist_append(list.get(), text);
    if (!head) return false;
    (void)list.release();
    list.reset(head);
    return true;
}

struct CurlMultiFree {
    void operator()(CURLM* m) const noexcept { curl_multi_cleanup(m); }
};
// A multi handle (curl_multi_init).
using CurlMulti = std::unique_ptr<CURLM, CurlMultiFree>;

struct CurlUrlFree {
    void operator()(CURLU* u) const noexcept { curl_url_cleanup(u); }
};
// A parsed URL (curl_url).
using CurlUrl = std::unique_ptr<CURLU, CurlUrlFree>;

struct CurlStringFree {
    void operator()(char* s) const noexcept { curl_free(s); }
};
// A string curl allocated (curl_url_get, curl_easy_escape).
using CurlString = std::unique_ptr<char, CurlStringFree>;

} // namespace foundation
