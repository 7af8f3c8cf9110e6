// The checks that devicectl prefs makes of a typed or stored value: for every kind,
// a value is either refused with a reason or turned into the text to store, and what
// is stored reads back as the app would have written it.
#include "store/ColorText.h"
#include "store/PreferenceReport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string value(reinterpret_cast<const char*>(data), size);
    for (const store::PreferenceInfo& info : store::preferenceInfos()) {
        store::TextWrite w = store::textToWrite(info, value);
        if (w.text.has_value() == !w.reason.empty()) std::abort();
        if (!w.text) continue;
        for (char c : *w.text)
            if (static_cast<unsigned char>(c) > 0x7f) std::abort();
        switch (info.kind) {
        case store::FileKind::HexColor:
            if (!store::parseHexColor(*w.text) || w.text->size() != 6) std::abort();
            break;
        case store::FileKind::Alpha: {
            float a = store::alphaFromText(*w.text);
            if (!(a >= 0 && a <= 1) || store::alphaPrefixLength(*w.text) != w.text->size()) std::abort();
            break;
        }
        case store::FileKind::Marker:
            if (*w.text != info.word) std::abort();
            break;
        case store::FileKind::Template:
            if (*w.text != value) std::abort();
            break;
        case store::FileKind::Picture:
            std::abort(); // pictures are never text
        }
    }
    // The quoted form is printable ASCII between its quotes.
    std::string q = store::quotedBytes(value);
    if (q.size() < 2 || q.front() != '"' || q.back() != '"') std::abort();
    for (char c : q)
        if (c < 0x20 || c > 0x7e) std::abort();
    return 0;
}
