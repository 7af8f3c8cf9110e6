// Storyboard descriptions: any bytes give a checked description or a reason, never a crash.
#include "platform/uikit/UIStoryboard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto d = parseStoryboard({data, size}, &error);
    if (d && !d->scene(d->initialScene)) std::abort();
    if (d)
        for (const auto& s : d->segues)
            if (!d->scene(s.source) || !d->scene(s.destination)) std::abort();
    return 0;
}
