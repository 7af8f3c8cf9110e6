#include "platform/graphics/JpegDcReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace graphics {

namespace {

// Bytes from memory or, a buffer at a time, from a file.
class Source {
public:
    Source(std::span<const uint8_t> bytes, std::FILE* file) : file_(file) {
        if (!file) data_ = bytes.data(), len_ = bytes.size();
    }
    // The next byte, or -1 at the end.
    int get() {
        if (pos_ < len_) return data_[pos_++];
        if (!file_) return -1;
        buffer_.resize(65536);
        len_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
        data_ = buffer_.data();
        pos_ = 0;
        return len_ > 0 ? data_[pos_++] : -1;
    }
    // The next byte when it is in hand and is not 0xFF (taken), else -1 (nothing taken).
    int getPlain() {
        if (pos_ >= len_ || data_[pos_] == 0xFF) return -1;
        return data_[pos_++];
    }
    // The bytes in hand from the next one on: cursor() up to limit().
    const uint8_t* cursor() const { return data_ + pos_; }
    const uint8_t* limit() const { return data_ + len_; }
    // Takes the bytes in hand up to p, which lies between cursor() and limit().
    void seek(const uint8_t* p) { pos_ = static_cast<size_t>(p - data_); }
    bool skip(size_t n) {
        for (; n > 0; --n)
            if (get() < 0) return false;
        return true;
    }
    // A big-endian 16-bit value, or -1 at the end.
    int get16() {
        int hi = get(), lo = get();
        return hi < 0 || lo < 0 ? -1 : hi << 8 | lo;
    }

private:
    std::FILE* file_;               // read as the decoder goes, or null
    const uint8_t* data_ = nullptr; // the bytes in hand
    size_t len_ = 0, pos_ = 0;      // their count and the next one
    std::vector<uint8_t> buffer_;   // the file's bytes in hand
};

constexpr int kFastBits = 13;
constexpr int kLookups = 4; // AC lookups from the bits of one refill
static_assert(kLookups * kFastBits <= 57, "a refill leaves at least 57 bits");
constexpr int kDcBits = 9; // DC codes are short: most photographs' fit this many bits

// One Huffman table: the codes up to kFastBits long found by one lookup, longer ones by
// their length (as in the standard's F.2.2.3).
struct Huffman {
    bool defined = false;
    std::array<uint16_t, 1 << kFastBits> fast{}; // length << 8 | symbol; 0 for a longer code
    // AC tables: as many codes with their coefficients' bits as fit kFastBits, stepped over
    // at once. Bits 0-5: their bits (a shift takes them as they are); 6-12: how far they
    // move the position in the block, an end of block counting one (at most 63); 13: the
    // last is an end of block. Where not even the first fits, 127 << 6, which no position
    // takes whole. Two bytes an entry, so that the two AC tables of a colour picture stay
    // in the first-level cache.
    std::array<uint16_t, 1 << kFastBits> steps{};
    std::array<uint8_t, 1 << kDcBits> dcFast{}; // DC tables: length << 4 | symbol; 0 for a longer code or symbol
    std::array<int32_t, 18> maxcode{};          // the largest code of each length, -1 for none
    std::array<int32_t, 17> valoffset{};        // symbols[] index of a length's codes, less their first code
    std::array<uint8_t, 256> symbols{};
};

// The AC code at the top of the kFastBits bits of index with its coefficient's bits, when
// they fit in avail bits: bits << 8 | how far the position moves (64 for the end of the
// block); 0 otherwise.
int stepAt(const Huffman& h, unsigned index, int avail) {
    const uint16_t e = h.fast[index & ((1u << kFastBits) - 1)];
    if (!e) return 0;
    const int len = e >> 8, run = (e & 255) >> 4, size = e & 15;
    if (len + size > avail) return 0;
    return (len + size) << 8 | (size ? run + 1 : run == 15 ? 16 : 64);
}

// The steps entry of index: the codes that fit, as long as they move the position by at
// most 63 (more is never taken whole, as a block's AC coefficients start at 1).
uint16_t stepsAt(const Huffman& h, unsigned index) {
    int bits = 0, moved = 0;
    bool ended = false;
    while (!ended) {
        const int next = stepAt(h, index << bits, kFastBits - bits);
        if (!next) break;
        ended = (next & 255) == 64;
        const int by = ended ? 1 : next & 255;
        if (moved + by > 63) break;
        bits += next >> 8;
        moved += by;
    }
    if (!bits) return 127 << 6;
    return static_cast<uint16_t>(bits | moved << 6 | (ended ? 1 << 13 : 0));
}

// Reads a DHT table into h; false for a table that is not a prefix code, as the JPEG
// library also refuses it.
bool buildTable(const std::array<uint8_t, 17>& counts, const uint8_t* symbols, int n, bool isAC, Huffman& h) {
    h = Huffman{};
    std::copy(symbols, symbols + n, h.symbols.begin());
    int code = 0, p = 0;
    for (int len = 1; len <= 16; ++len) {
        h.valoffset[len] = p - code;
        for (int i = 0; i < counts[len]; ++i, ++p, ++code) {
            if (code >= (1 << len)) return false; // more codes than the length holds
            if (len > kFastBits) continue;
            const int first = code << (kFastBits - len), last = (code + 1) << (kFastBits - len);
            for (int e = first; e < last; ++e) h.fast[e] = static_cast<uint16_t>(len << 8 | h.symbols[p]);
            if (len > kDcBits || h.symbols[p] > 15) continue;
            const int dcFirst = code << (kDcBits - len), dcLast = (code + 1) << (kDcBits - len);
            for (int e = dcFirst; e < dcLast; ++e) h.dcFast[e] = static_cast<uint8_t>(len << 4 | h.symbols[p]);
        }
        h.maxcode[len] = counts[len] ? code - 1 : -1;
        if (code >= (1 << len)) return false; // all ones, which no code may be
        code <<= 1;
    }
    h.maxcode[17] = 0x7fffffff;
    if (isAC)
        for (unsigned i = 0; i < (1u << kFastBits); ++i) h.steps[i] = stepsAt(h, i);
    h.defined = true;
    return true;
}

// The next bits of the entropy-coded data, most significant first, and the bytes in hand
// after them. Kept by the caller in a local variable, so that the compiler holds them in
// registers through a block.
struct Bits {
    uint64_t acc = 0;              // the next bits, from the top
    int held = 0;                  // how many of acc are read
    const uint8_t* next = nullptr; // the bytes in hand after acc's
    const uint8_t* end = nullptr;  // and their end; equal to next after a marker or the end

    uint32_t peek(int n) const { return static_cast<uint32_t>(acc >> (64 - n)); }
    void consume(int n) {
        acc <<= n;
        held -= n;
    }
    // n (1 … 16) bits as the signed value they stand for (F.2.2.1's EXTEND).
    int receiveExtend(int n) {
        const int v = static_cast<int>(peek(n));
        consume(n);
        return v < (1 << (n - 1)) ? v - (1 << n) + 1 : v;
    }
    // At least 57 bits in hand afterwards when the next eight bytes are in hand and none
    // is 0xFF; false (nothing changed) otherwise. Inlined: it runs every few coefficients.
    [[gnu::always_inline]] bool refillFast() {
        if (end - next < 8) return false;
        uint64_t w;
        std::memcpy(&w, next, 8);
        const uint64_t inverse = ~w; // a 0xFF byte is a zero byte here
        if ((inverse - 0x0101010101010101ull) & ~inverse & 0x8080808080808080ull) return false;
        // Whole bytes are counted; the bits of the next byte that also land in acc are that
        // byte's own, so adding it later changes nothing.
        const int n = (64 - held) >> 3;
        acc |= __builtin_bswap64(w) >> held;
        held += n * 8;
        next += n;
        return true;
    }
};

// Fills Bits from the source with stuffed zero bytes removed. At a marker or the end it
// goes on with zero bytes and counts them, so that a block that reads into them is known
// to have run past the data.
class BitReader {
public:
    explicit BitReader(Source& s) : src_(s) {}
    // The bits' bytes in hand: the source's from its current position.
    void start(Bits& b) const {
        b.next = src_.cursor();
        b.end = src_.limit();
    }
    // At least 57 bits in hand afterwards.
    [[gnu::always_inline]] void refill(Bits& b) {
        if (b.held > 56 || b.refillFast()) return;
        // Through a copy: b's own address never escapes, so it can live in registers.
        Bits copy = b;
        refillSlowly(copy);
        b = copy;
    }
    // Bits taken from past the data.
    bool overran(const Bits& b) const { return b.held < padded_; }
    // Drops the bits in hand and reads up to the next marker, which must be RSTn.
    bool restart(Bits& b, int n) {
        if (marker_ < 0 && !ended_) src_.seek(b.next);
        b = Bits{};
        padded_ = 0;
        if (marker_ < 0 && !ended_) {
            for (int c = src_.get();; c = src_.get()) {
                if (c < 0) return false;
                if (c != 0xFF) continue;
                int m = src_.get();
                while (m == 0xFF) m = src_.get();
                if (m < 0) return false;
                if (m != 0) {
                    marker_ = m;
                    break;
                }
            }
        }
        const bool ok = marker_ == 0xD0 + (n & 7);
        marker_ = -1;
        start(b);
        return ok;
    }

private:
    // A byte at a time: at a stuffed byte, a marker, the end of what is in hand or of the data.
    [[gnu::noinline]] void refillSlowly(Bits& b) {
        if (marker_ < 0 && !ended_) src_.seek(b.next);
        while (b.held <= 56) {
            int next = marker_ < 0 && !ended_ ? src_.getPlain() : -1; // past a marker only zeros follow
            if (next < 0) next = nextByte();
            b.acc |= static_cast<uint64_t>(next) << (56 - b.held);
            b.held += 8;
        }
        b.next = src_.cursor();
        b.end = marker_ < 0 && !ended_ ? src_.limit() : b.next;
    }

    int nextByte() {
        if (marker_ >= 0 || ended_) {
            padded_ += 8;
            return 0;
        }
        const int c = src_.get();
        if (c == 0xFF) {
            int m = src_.get();
            while (m == 0xFF) m = src_.get(); // fill bytes before a marker
            if (m == 0) return 0xFF;
            if (m > 0) marker_ = m;
            else ended_ = true;
            padded_ += 8;
            return 0;
        }
        if (c < 0) {
            ended_ = true;
            padded_ += 8;
            return 0;
        }
        return c;
    }

    Source& src_;
    int padded_ = 0;     // how many bits in hand are zeros past the data
    int marker_ = -1;    // the marker that ended the data, once met
    bool ended_ = false; // the bytes ran out
};

// A symbol of h, or -1 for a code h does not have. At least 16 bits are in hand.
[[gnu::always_inline]] inline int decodeSymbol(Bits& b, const Huffman& h) {
    if (uint16_t e = h.fast[b.peek(kFastBits)]) {
        b.consume(e >> 8);
        return e & 255;
    }
    const int32_t code16 = static_cast<int32_t>(b.peek(16));
    for (int len = kFastBits + 1; len <= 16; ++len) {
        const int32_t code = code16 >> (16 - len);
        if (code <= h.maxcode[len]) {
            const int index = h.valoffset[len] + code;
            if (index < 0 || index > 255) return -1;
            b.consume(len);
            return h.symbols[index];
        }
    }
    return -1;
}

// A DC symbol, or -1 for a code dc does not have. At least 16 bits are in hand.
[[gnu::always_inline]] inline int decodeDC(Bits& b, const Huffman& dc) {
    if (const uint8_t e = dc.dcFast[b.peek(kDcBits)]) {
        b.consume(e >> 4);
        return e & 15;
    }
    return decodeSymbol(b, dc);
}

// One block: the DC difference added to pred, the AC coefficients stepped over.
[[gnu::always_inline]] inline bool decodeBlock(BitReader& r, Bits& b, const Huffman& dc, const Huffman& ac, int& pred) {
    if (b.held < 32) r.refill(b);
    const int s = decodeDC(b, dc);
    if (s < 0 || s > 11) return false;
    if (s) pred += b.receiveExtend(s);
    if (pred > 32767 || pred < -32768) return false;
    const uint16_t* steps = ac.steps.data();
    for (int k = 1; k < 64;) {
        // Up to kLookups lookups from the bits of one refill, as long as the block goes on
        // past all but the last code of each group: then all of them are its own.
        r.refill(b);
        int i = 0;
        for (; i < kLookups && k < 64; ++i) {
            const unsigned e = steps[b.peek(kFastBits)];
            if (k + static_cast<int>(e >> 6 & 127) > 64) break;
            b.consume(static_cast<int>(e & 63));
            k += static_cast<int>(e >> 6); // past 64 after an end of block
        }
        if (i == kLookups || k >= 64) continue;
        // The block may end within the group, or the code is longer: one code.
        if (b.held < 32) r.refill(b);
        const int sym = decodeSymbol(b, ac);
        if (sym < 0) return false;
        const int run = sym >> 4, size = sym & 15;
        if (size) {
            b.consume(size);
            k += run + 1;
        } else if (run == 15) {
            k += 16;
        } else {
            break;
        }
    }
    return !r.overran(b);
}

// The block's mean as a sample: the DC coefficient dequantised, over 8, centred on 128.
uint8_t meanSample(int dc, int q) {
    const int64_t v = ((static_cast<int64_t>(dc) * q + 4) >> 3) + 128;
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

// What decoding a block of an MCU takes, and where its mean goes.
struct BlockPlan {
    const Huffman* dc; // its component's tables
    const Huffman* ac;
    int* pred;      // its component's DC predictor
    uint8_t* means; // its component's means, at the block's place in the first MCU
    int mcuStepX;   // how far its place moves from one MCU to the next
    int q;          // its component's DC quantisation
};

// count MCUs, each of the plan's blocks in order, their means stored as the plan says from
// the first MCU's place on. Not inlined, so that the bits and their bytes stay in registers
// through the run.
[[gnu::noinline]] bool decodeMCUs(BitReader& r, Bits& bits, const BlockPlan* plan, int blocks, int count) {
    Bits b = bits;
    for (int m = 0; m < count; ++m)
        for (int i = 0; i < blocks; ++i) {
            const BlockPlan& p = plan[i];
            if (!decodeBlock(r, b, *p.dc, *p.ac, *p.pred)) return false;
            p.means[static_cast<ptrdiff_t>(m) * p.mcuStepX] = meanSample(*p.pred, p.q);
        }
    bits = b;
    return true;
}

struct Component {
    int id = 0;                   // the frame's component identifier
    int h = 1, v = 1;             // sampling factors
    int quant = 0;                // quantisation table
    int dc = 0, ac = 0;           // Huffman tables, from the scan
    int blocksX = 0, blocksY = 0; // the block grid decoded
    std::vector<uint8_t> means;   // one sample per block
};

// YCbCr to RGB with the fixed-point constants of the JPEG library, so both decoders agree.
constexpr int kScaleBits = 16;
constexpr int32_t fix(double x) { return static_cast<int32_t>(x * (1 << kScaleBits) + 0.5); }
void toRGB(int y, int cb, int cr, uint8_t* px) {
    const int32_t half = 1 << (kScaleBits - 1);
    const int32_t b = cb - 128, r = cr - 128;
    px[0] = static_cast<uint8_t>(std::clamp(y + ((fix(1.40200) * r + half) >> kScaleBits), 0, 255));
    px[1] = static_cast<uint8_t>(std::clamp(y + ((-fix(0.34414) * b - fix(0.71414) * r + half) >> kScaleBits), 0, 255));
    px[2] = static_cast<uint8_t>(std::clamp(y + ((fix(1.77200) * b + half) >> kScaleBits), 0, 255));
    px[3] = 255;
}

struct Frame {
    int width = 0, height = 0;    // pixels
    std::vector<Component> comps; // in the frame's order
    std::array<Huffman, 4> dcTables, acTables;
    std::array<int, 4> quantDC{}; // each quantisation table's DC entry
    std::array<bool, 4> quantDefined{};
    int restartInterval = 0;    // MCUs between restart markers, 0 for none
    std::vector<int> scanOrder; // frame components in the scan's order
};

bool readDHT(Source& s, int length, Frame& f) {
    while (length > 0) {
        const int tc = s.get();
        if (tc < 0 || (tc >> 4) > 1 || (tc & 15) > 3) return false;
        std::array<uint8_t, 17> counts{};
        int n = 0;
        for (int i = 1; i <= 16; ++i) {
            const int c = s.get();
            if (c < 0) return false;
            counts[i] = static_cast<uint8_t>(c);
            n += c;
        }
        if (n > 256 || 17 + n > length) return false;
        uint8_t symbols[256];
        for (int i = 0; i < n; ++i) {
            const int v = s.get();
            if (v < 0) return false;
            symbols[i] = static_cast<uint8_t>(v);
        }
        Huffman& h = (tc >> 4) ? f.acTables[tc & 15] : f.dcTables[tc & 15];
        if (!buildTable(counts, symbols, n, (tc >> 4) != 0, h)) return false;
        length -= 17 + n;
    }
    return length == 0;
}

bool readDQT(Source& s, int length, Frame& f) {
    while (length > 0) {
        const int pq = s.get();
        if (pq < 0 || (pq >> 4) > 1 || (pq & 15) > 3) return false;
        const bool wide = (pq >> 4) == 1;
        const int first = wide ? s.get16() : s.get();
        if (first < 0 || !s.skip(wide ? 126 : 63)) return false;
        f.quantDC[pq & 15] = first;
        f.quantDefined[pq & 15] = true;
        length -= wide ? 129 : 65;
    }
    return length == 0;
}

bool readSOF(Source& s, int length, Frame& f) {
    if (length < 6 || s.get() != 8) return false; // 8-bit samples only
    f.height = s.get16();
    f.width = s.get16();
    const int n = s.get();
    if (f.width <= 0 || f.height <= 0 || (n != 1 && n != 3) || length != 6 + 3 * n) return false;
    if (static_cast<uint64_t>(f.width) * static_cast<uint64_t>(f.height) > maxPixels()) return false;
    for (int i = 0; i < n; ++i) {
        Component c;
        c.id = s.get();
        const int hv = s.get();
        c.quant = s.get();
        if (c.id < 0 || hv < 0 || c.quant < 0 || c.quant > 3) return false;
        c.h = hv >> 4, c.v = hv & 15;
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return false;
        f.comps.push_back(std::move(c));
    }
    // Component identifiers R, G, B say the samples are not YCbCr.
    return !(n == 3 && f.comps[0].id == 'R' && f.comps[1].id == 'G' && f.comps[2].id == 'B');
}

bool readSOS(Source& s, int length, Frame& f) {
    const int n = s.get();
    if (n < 1 || n != static_cast<int>(f.comps.size()) || length != 4 + 2 * n) return false;
    for (int i = 0; i < n; ++i) {
        const int id = s.get(), tables = s.get();
        if (id < 0 || tables < 0) return false;
        auto it = std::find_if(f.comps.begin(), f.comps.end(), [id](const Component& c) { return c.id == id; });
        if (it == f.comps.end()) return false;
        const int index = static_cast<int>(it - f.comps.begin());
        if (std::find(f.scanOrder.begin(), f.scanOrder.end(), index) != f.scanOrder.end()) return false;
        it->dc = tables >> 4, it->ac = tables & 15;
        if (it->dc > 3 || it->ac > 3) return false;
        f.scanOrder.push_back(index);
    }
    const int ss = s.get(), se = s.get(), a = s.get();
    return ss == 0 && se == 63 && a == 0; // sequential: the whole of each block in this scan
}

// The segments up to the first scan; false for a layout this reader leaves alone.
bool readHeaders(Source& s, Frame& f) {
    if (s.get() != 0xFF || s.get() != 0xD8) return false;
    bool haveFrame = false;
    for (;;) {
        if (s.get() != 0xFF) return false;
        int m = s.get();
        while (m == 0xFF) m = s.get();
        if (m < 0) return false;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue; // markers without a segment
        if (m == 0xD8 || m == 0xD9 || m == 0) return false;
        const int len = s.get16();
        if (len < 2) return false;
        const int body = len - 2;
        switch (m) {
        case 0xC0:
        case 0xC1:
            if (haveFrame || !readSOF(s, body, f)) return false;
            haveFrame = true;
            break;
        case 0xC4:
            if (!readDHT(s, body, f)) return false;
            break;
        case 0xDB:
            if (!readDQT(s, body, f)) return false;
            break;
        case 0xDD:
            if (body != 2) return false;
            f.restartInterval = s.get16();
            if (f.restartInterval < 0) return false;
            break;
        case 0xDA:
            return haveFrame && readSOS(s, body, f);
        case 0xEE:
            return false; // Adobe's marker may say the samples are RGB or CMYK
        default:
            // Any other frame (progressive, lossless, arithmetic coding, hierarchical) is not ours.
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return false;
            if (!s.skip(static_cast<size_t>(body))) return false;
        }
    }
}

bool decodeScan(Source& s, Frame& f, int hmax, int vmax) {
    const bool interleaved = f.comps.size() > 1;
    for (Component& c : f.comps) {
        if (hmax % c.h || vmax % c.v) return false;
        if (!f.dcTables[c.dc].defined || !f.acTables[c.ac].defined || !f.quantDefined[c.quant]) return false;
        if (interleaved) {
            c.blocksX = (f.width + 8 * hmax - 1) / (8 * hmax) * c.h;
            c.blocksY = (f.height + 8 * vmax - 1) / (8 * vmax) * c.v;
        } else {
            const int samplesX = (f.width * c.h + hmax - 1) / hmax, samplesY = (f.height * c.v + vmax - 1) / vmax;
            c.blocksX = (samplesX + 7) / 8;
            c.blocksY = (samplesY + 7) / 8;
        }
        c.means.resize(static_cast<size_t>(c.blocksX) * c.blocksY);
    }
    const Component& first = f.comps[0];
    const int mcusX = interleaved ? first.blocksX / first.h : first.blocksX;
    const int mcusY = interleaved ? first.blocksY / first.v : first.blocksY;

    BitReader r(s);
    Bits bits;
    r.start(bits);
    std::array<int, 3> pred{};
    // The blocks of an MCU in the scan's order: each component's in rows.
    std::array<BlockPlan, 3 * 16> plan{};
    int blocks = 0;
    for (int index : f.scanOrder) {
        Component& c = f.comps[static_cast<size_t>(index)];
        const int bh = interleaved ? c.h : 1, bv = interleaved ? c.v : 1;
        for (int by = 0; by < bv; ++by)
            for (int bx = 0; bx < bh; ++bx)
                plan[static_cast<size_t>(blocks++)] = {&f.dcTables[static_cast<size_t>(c.dc)],
                                                       &f.acTables[static_cast<size_t>(c.ac)],
                                                       &pred[static_cast<size_t>(index)],
                                                       nullptr,
                                                       bh,
                                                       f.quantDC[static_cast<size_t>(c.quant)]};
    }
    int sinceRestart = 0, restarts = 0;
    for (int my = 0; my < mcusY; ++my)
        for (int mx = 0; mx < mcusX;) {
            if (f.restartInterval && sinceRestart == f.restartInterval) {
                if (!r.restart(bits, restarts++)) return false;
                pred = {};
                sinceRestart = 0;
            }
            // The MCUs up to the end of the row or the next restart marker, in one run.
            int count = mcusX - mx;
            if (f.restartInterval) count = std::min(count, f.restartInterval - sinceRestart);
            int i = 0;
            for (int index : f.scanOrder) {
                Component& c = f.comps[static_cast<size_t>(index)];
                const int bh = interleaved ? c.h : 1, bv = interleaved ? c.v : 1;
                for (int by = 0; by < bv; ++by)
                    for (int bx = 0; bx < bh; ++bx)
                        plan[static_cast<size_t>(i++)].means =
                            c.means.data() + static_cast<size_t>(my * bv + by) * c.blocksX + mx * bh + bx;
            }
            if (!decodeMCUs(r, bits, plan.data(), blocks, count)) return false;
            mx += count;
            sinceRestart += count;
        }
    return true;
}

} // namespace

bool JpegDcReader::decode(std::span<const uint8_t> bytes, std::FILE* file, int minSide, Decoded& out) {
    Source source(bytes, file);
    Frame f;
    if (!readHeaders(source, f)) return false;
    if ((std::min(f.width, f.height) + 7) / 8 < minSide) return false; // an eighth is too small
    int hmax = 1, vmax = 1;
    for (const Component& c : f.comps) hmax = std::max(hmax, c.h), vmax = std::max(vmax, c.v);
    if (!decodeScan(source, f, hmax, vmax)) return false;
    const int w = (f.width + 7) / 8, h = (f.height + 7) / 8;
    Decoded d;
    d.width = w;
    d.height = h;
    d.rgba.resize(static_cast<size_t>(w) * h * 4);
    // Each output pixel takes the blocks of the components that cover it (a component
    // sampled at half the rate covers two): their columns worked out once for every row.
    const size_t n = f.comps.size();
    std::vector<int> columns(n * static_cast<size_t>(w));
    for (size_t i = 0; i < n; ++i)
        for (int x = 0; x < w; ++x) columns[i * static_cast<size_t>(w) + static_cast<size_t>(x)] = x * f.comps[i].h / hmax;
    for (int y = 0; y < h; ++y) {
        std::array<const uint8_t*, 3> rows{};
        for (size_t i = 0; i < n; ++i)
            rows[i] = f.comps[i].means.data() + static_cast<size_t>(y * f.comps[i].v / vmax) * f.comps[i].blocksX;
        uint8_t* px = d.rgba.data() + static_cast<size_t>(y) * w * 4;
        if (n == 1) {
            for (int x = 0; x < w; ++x, px += 4) {
                px[0] = px[1] = px[2] = rows[0][columns[static_cast<size_t>(x)]];
                px[3] = 255;
            }
            continue;
        }
        const int *cx0 = columns.data(), *cx1 = cx0 + w, *cx2 = cx1 + w;
        for (int x = 0; x < w; ++x, px += 4) toRGB(rows[0][cx0[x]], rows[1][cx1[x]], rows[2][cx2[x]], px);
    }
    out = std::move(d);
    return true;
}

} // namespace graphics
