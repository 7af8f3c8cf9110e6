// A library that records that it was loaded, for the loader tests.
#include <cstdlib>
#include <string>

__attribute__((constructor)) static void recordLoad() {
    const char* before = std::getenv("PARLUME_TESTLIB_LOADED");
    std::string v = before ? std::string(before) + "," : std::string();
    v += TESTLIB_NAME;
    setenv("PARLUME_TESTLIB_LOADED", v.c_str(), 1);
}
