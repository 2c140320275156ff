// Escaping what a terminal would act on: C0 and C1 controls, DEL, and bytes
// outside well-formed UTF-8 (overlong forms, surrogates, beyond U+10FFFF).
#include "ofPrintable.h"

namespace {

void escape(std::string& out, unsigned char byte) {
    static const char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 15];
}

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at` (2 to 4), 0 when
// there is none; its first byte is 0x80 or above.
size_t sequenceAt(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong form
        if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (!continuation(static_cast<unsigned char>(text[at + k]))) return 0;
    return length;
}

}  // namespace

size_t ofPrintableLength(const std::string& text, size_t at) {
    if (at >= text.size()) return 0;
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) return byte < 0x20 || byte == 0x7F ? 0 : 1;
    const size_t length = sequenceAt(text, at);
    // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
    if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) return 0;
    return length;
}

std::string ofPrintable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = ofPrintableLength(text, at);
        if (length == 0) {
            escape(out, static_cast<unsigned char>(text[at++]));
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}
