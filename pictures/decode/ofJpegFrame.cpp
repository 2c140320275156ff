// Marker by marker from the start of image to the start of scan. A marker
// the decode at an eighth does not know the meaning of is taken only when
// it is one whose meaning cannot change the pixels (application data,
// comments, the reserved JPGn markers); everything else (another kind of
// frame, arithmetic conditioning, hierarchical markers, a restart outside a
// scan) makes it leave the file to libjpeg.
#include "ofJpegFrame.h"

#include <cstring>

namespace {

constexpr int sof0 = 0xC0, sof1 = 0xC1, dht = 0xC4, soi = 0xD8, sos = 0xDA, dqt = 0xDB, dri = 0xDD,
              app0 = 0xE0, app2 = 0xE2, app14 = 0xEE, com = 0xFE;

int be16(const unsigned char* p) { return p[0] << 8 | p[1]; }

// One APP2 piece of a colour profile.
struct profilePiece {
    int sequence, count;
    const unsigned char* data;
    size_t bytes;
};

bool readQuantTables(const unsigned char* p, size_t n, ofJpegFrame& frame) {
    while (n > 0) {
        const int precision = p[0] >> 4, table = p[0] & 15;
        const size_t bytes = precision == 0 ? 64 : 128;
        if (precision > 1 || table > 3 || n < 1 + bytes) return false;
        for (int i = 0; i < 64; ++i) frame.quant[table][i] = uint16_t(precision == 0 ? p[1 + i] : be16(p + 1 + 2 * i));
        frame.dcQuant[table] = frame.quant[table][0];
        p += 1 + bytes;
        n -= 1 + bytes;
    }
    return true;
}

bool readHuffmanTables(const unsigned char* p, size_t n, ofJpegFrame& frame) {
    while (n > 0) {
        if (n < 17) return false;
        const int kind = p[0] >> 4, table = p[0] & 15;
        if (kind > 1 || table > 3) return false;
        int count = 0;
        for (int i = 1; i <= 16; ++i) count += p[i];
        if (n < size_t(17 + count)) return false;
        ofHuffmanTable& into = kind == 0 ? frame.dcTables[table] : frame.acTables[table];
        if (!ofBuildHuffmanTable(p + 1, p + 17, count, kind == 0, into)) return false;
        p += 17 + count;
        n -= size_t(17 + count);
    }
    return true;
}

bool readFrameHeader(const unsigned char* p, size_t n, ofJpegFrame& frame) {
    if (frame.componentCount != 0 || n < 6 || p[0] != 8) return false;  // a second frame, or not 8 bits
    frame.height = be16(p + 1);
    frame.width = be16(p + 3);
    const int count = p[5];
    // A height of 0 is given later by a DNL marker.
    if (frame.width == 0 || frame.height == 0 || (count != 1 && count != 3) || n != size_t(6 + 3 * count)) return false;
    frame.componentCount = count;
    for (int c = 0; c < count; ++c) {
        const unsigned char* at = p + 6 + 3 * c;
        ofJpegComponent& component = frame.components[c];
        component.id = at[0];
        component.h = at[1] >> 4;
        component.v = at[1] & 15;
        component.quantTable = at[2];
        if (component.h < 1 || component.h > 2 || component.v < 1 || component.v > 2 || component.quantTable > 3)
            return false;
        if (component.h > frame.maxH) frame.maxH = component.h;
        if (component.v > frame.maxV) frame.maxV = component.v;
    }
    int blocks = 0;
    for (int c = 0; c < count; ++c) blocks += frame.components[c].h * frame.components[c].v;
    if (count == 3 && blocks > 10) return false;  // more blocks in an MCU than a JPEG may hold
    if (count == 3) {
        // Components named R, G, B hold RGB, not YCbCr; and the luma must
        // be the most finely sampled.
        const ofJpegComponent* c = frame.components;
        if (c[0].id == 'R' && c[1].id == 'G' && c[2].id == 'B') return false;
        if (c[0].h != frame.maxH || c[0].v != frame.maxV) return false;
    }
    return true;
}

bool readScanHeader(const unsigned char* p, size_t n, ofJpegFrame& frame) {
    if (frame.componentCount == 0 || n < 1) return false;
    const int count = p[0];
    if (count != frame.componentCount || n != size_t(4 + 2 * count)) return false;
    for (int c = 0; c < count; ++c) {
        ofJpegComponent& component = frame.components[c];
        const unsigned char* at = p + 1 + 2 * c;
        component.dcTable = at[1] >> 4;
        component.acTable = at[1] & 15;
        if (at[0] != component.id || component.dcTable > 3 || component.acTable > 3 ||
            !frame.dcTables[component.dcTable].defined || !frame.acTables[component.acTable].defined)
            return false;
        for (int other = 0; other < c; ++other)
            if (frame.components[other].id == component.id) return false;
    }
    const unsigned char* tail = p + 1 + 2 * count;
    return tail[0] == 0 && tail[1] == 63 && tail[2] == 0;  // the whole block, no successive approximation
}

// The pieces in sequence order, as one profile; none when they do not add up.
void joinProfile(std::vector<profilePiece>& pieces, std::vector<unsigned char>& out) {
    out.clear();
    if (pieces.empty()) return;
    const int count = pieces[0].count;
    if (count == 0 || int(pieces.size()) != count) return;
    std::vector<const profilePiece*> bySequence(size_t(count) + 1, nullptr);
    size_t total = 0;
    for (const profilePiece& piece : pieces) {
        if (piece.count != count || piece.sequence < 1 || piece.sequence > count || bySequence[size_t(piece.sequence)])
            return;
        bySequence[size_t(piece.sequence)] = &piece;
        total += piece.bytes;
    }
    if (total == 0) return;
    out.reserve(total);
    for (int s = 1; s <= count; ++s) {
        const profilePiece& piece = *bySequence[size_t(s)];
        out.insert(out.end(), piece.data, piece.data + piece.bytes);
    }
}

// What a segment of application data says: a colour profile's piece, or
// (APP14 "Adobe") a transform libjpeg would follow instead of the JFIF
// rule, refused.
bool readApplicationData(int marker, const unsigned char* p, size_t n, std::vector<profilePiece>& pieces) {
    static const char iccName[] = "ICC_PROFILE";  // with its terminating zero: 12 bytes
    if (marker == app2 && n >= 14 && std::memcmp(p, iccName, 12) == 0)
        pieces.push_back({p[12], p[13], p + 14, n - 14});
    return !(marker == app14 && n >= 5 && std::memcmp(p, "Adobe", 5) == 0);
}

}  // namespace

int ofJpegFrame::mcusAcross() const {
    return componentCount == 1 ? (width + 7) / 8 : (width + 8 * maxH - 1) / (8 * maxH);
}

int ofJpegFrame::mcusDown() const {
    return componentCount == 1 ? (height + 7) / 8 : (height + 8 * maxV - 1) / (8 * maxV);
}

int ofJpegFrame::blocksPerMcu() const {
    if (componentCount == 1) return 1;
    int blocks = 0;
    for (int c = 0; c < componentCount; ++c) blocks += components[c].h * components[c].v;
    return blocks;
}

int ofJpegFrame::componentOfBlock(int block) const {
    if (componentCount == 1) return 0;
    for (int c = 0; c < componentCount; ++c) {
        block -= components[c].h * components[c].v;
        if (block < 0) return c;
    }
    return componentCount - 1;
}

bool ofReadJpegFrame(const unsigned char* file, size_t size, ofJpegFrame& frame,
                     std::vector<unsigned char>* iccProfile) {
    frame = ofJpegFrame();
    if (iccProfile) iccProfile->clear();
    if (!file || size < 4 || file[0] != 0xFF || file[1] != soi) return false;
    std::vector<profilePiece> pieces;
    size_t at = 2;
    for (;;) {
        if (at + 4 > size || file[at] != 0xFF) return false;
        while (at + 4 <= size && file[at + 1] == 0xFF) ++at;  // fill bytes before a marker
        if (at + 4 > size) return false;
        const int marker = file[at + 1];
        const size_t length = size_t(be16(file + at + 2));
        if (length < 2 || length > size - at - 2) return false;
        const unsigned char* p = file + at + 4;
        const size_t n = length - 2;
        bool ok = true;
        if (marker == sof0 || marker == sof1) ok = readFrameHeader(p, n, frame);
        else if (marker == dht) ok = readHuffmanTables(p, n, frame);
        else if (marker == dqt) ok = readQuantTables(p, n, frame);
        else if (marker == dri) {
            ok = n == 2;
            if (ok) frame.restartInterval = be16(p);
        }
        else if (marker >= app0 && marker <= 0xEF) ok = readApplicationData(marker, p, n, pieces);
        else if (marker == sos) {
            if (!readScanHeader(p, n, frame)) return false;
            frame.scanStart = at + 2 + length;
            break;
        } else if (marker != com && !(marker >= 0xF0 && marker <= 0xFD)) {
            return false;  // another kind of frame, DAC, DNL, DHP, EXP, a restart or an end here
        }
        if (!ok) return false;
        at += 2 + length;
    }
    for (int c = 0; c < frame.componentCount; ++c)
        if (frame.dcQuant[frame.components[c].quantTable] == 0) return false;  // no table, or a zero step
    if (iccProfile) joinProfile(pieces, *iccProfile);
    return true;
}
