// The settings store's pre-scan: where each token of the parser ends, and
// how deep the elements nest, without building anything. The rules it
// mirrors are listed in the header.
#include "xmlNestingScan.h"

#include <cctype>
#include <cstddef>

#include <tinyxml.h>

namespace {

bool startsWith(const std::string& bytes, std::size_t at, const char* prefix, bool ignoreCase) {
    for (std::size_t k = 0; prefix[k]; ++k) {
        if (at + k >= bytes.size()) return false;
        unsigned char c = bytes[at + k];
        unsigned char p = prefix[k];
        if (ignoreCase ? std::tolower(c) != std::tolower(p) : c != p) return false;
    }
    return true;
}

bool isSpace(unsigned char c) {
    return std::isspace(c) || c == '\n' || c == '\r';
}

constexpr std::size_t notFound = std::string::npos;

struct nestingScan {
    const std::string& b;
    std::size_t end;    // the first NUL byte or the end: the parser stops there
    bool utf8 = false;  // lead bytes take their sequence with them

    // The position after the character at `at`, stepping as the parser's
    // text and quoted-value reading does.
    std::size_t step(std::size_t at) const {
        return utf8 ? at + TiXmlBase::utf8ByteTable[(unsigned char)b[at]] : at + 1;
    }

    // The position after the closing quote of a value opened at `at`;
    // notFound when it never closes.
    std::size_t afterQuoted(std::size_t at) const {
        char quote = b[at];
        for (std::size_t k = at + 1; k < end; k = step(k))
            if (b[k] == quote) return k + 1;
        return notFound;
    }

    // TinyXML prints declaration values back unescaped inside double quotes,
    // so only plain ones (such as 1.0, UTF-8, yes) come back the same on the
    // next load; a quote, an "&" or a byte of a multi-byte character could
    // make the saved file read differently or lose what follows.
    static bool plainValue(const std::string& value) {
        return value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._:-") ==
               notFound;
    }

    // Where a declaration starting at `open` ends (the index of its ">"),
    // read as the parser reads it: only version, encoding and standalone
    // take quoted values. notFound when the parser would stop inside it.
    // `encoding` gets the last encoding value; `unprintable` is set when a
    // value is not plain (see plainValue).
    std::size_t declarationEnd(std::size_t open, std::string& encoding, bool& unprintable) const {
        std::size_t p = open + 5;
        while (p < end) {
            if (b[p] == '>') return p;
            while (p < end && isSpace(b[p])) ++p;
            if (p >= end) return notFound;
            bool isEncoding = startsWith(b, p, "encoding", true);
            if (isEncoding || startsWith(b, p, "version", true) || startsWith(b, p, "standalone", true)) {
                while (p < end && (std::isalnum((unsigned char)b[p]) || (unsigned char)b[p] >= 127 ||
                                   b[p] == '_' || b[p] == '-' || b[p] == '.' || b[p] == ':'))
                    ++p;
                while (p < end && isSpace(b[p])) ++p;
                if (p >= end || b[p] != '=') return notFound;
                ++p;
                while (p < end && isSpace(b[p])) ++p;
                if (p >= end) return notFound;
                std::size_t from = p;
                std::string value;
                if (b[p] == '"' || b[p] == '\'') {
                    // An unclosed value runs to the end and the parse ends
                    // there, keeping the value.
                    p = afterQuoted(p);
                    std::size_t valueEnd = p == notFound ? end : p - 1;
                    // A plain value holds no entity, so it reads as it stands.
                    value = b.substr(from + 1, valueEnd - from - 1);
                    if (!plainValue(value)) unprintable = true;
                    if (p == notFound) return notFound;
                } else {
                    // Kept as it stands, even the part read before a quote
                    // stops the parse.
                    while (p < end && !isSpace(b[p]) && b[p] != '/' && b[p] != '>' && b[p] != '"' && b[p] != '\'')
                        ++p;
                    value = b.substr(from, p - from);
                    if (!plainValue(value)) unprintable = true;
                    if (p < end && (b[p] == '"' || b[p] == '\'')) return notFound;
                }
                if (isEncoding) encoding = value;
            } else {
                while (p < end && b[p] != '>' && !isSpace(b[p])) ++p;
            }
        }
        return notFound;
    }

    bool refused(int maxDepth, int maxAttributes) {
        static const char bom[] = "\xEF\xBB\xBF";
        utf8 = startsWith(b, 0, bom, false);
        bool encodingKnown = utf8;
        int depth = 0;
        std::size_t i = 0;
        while (true) {
            while (i < end && b[i] != '<') i = step(i);
            if (i >= end) return false;
            std::size_t open = i;
            if (startsWith(b, open, "<!--", false)) {
                std::size_t close = b.find("-->", open + 4);
                if (close == notFound || close >= end) return false;
                i = close + 3;
                continue;
            }
            if (startsWith(b, open, "<![CDATA[", false)) {
                std::size_t close = b.find("]]>", open + 9);
                if (close == notFound || close >= end) return false;
                i = close + 3;
                continue;
            }
            if (startsWith(b, open, "<?xml", true)) {
                std::string encoding;
                bool unprintable = false;
                std::size_t close = declarationEnd(open, encoding, unprintable);
                if (unprintable) return true;
                if (close == notFound) return false;
                // The first declaration at the top level fixes how the rest
                // of the document is read.
                if (depth == 0 && !encodingKnown) {
                    encodingKnown = true;
                    utf8 = encoding.empty() || startsWith(encoding, 0, "UTF-8", true) ||
                           startsWith(encoding, 0, "UTF8", true);
                }
                i = close + 1;
                continue;
            }
            unsigned char next = open + 1 < end ? b[open + 1] : 0;
            bool element = std::isalpha(next) || next == '_' || next >= 127;
            // An element is one level below the open ones, whether it closes
            // itself or is never finished.
            if (element && depth + 1 > maxDepth) return true;
            std::size_t close = b.find('>', open + 1);
            if (close == notFound || close >= end) return false;
            if (next == '/') {
                // At the top level the parser keeps a stray end tag as
                // unknown markup; the count never goes below the top level.
                if (depth > 0) --depth;
            } else if (element) {
                std::size_t k = open + 1;
                int attributes = 0;
                bool afterEquals = false;  // the last mark outside quotes was "="
                bool strayQuote = false;
                while (k < end && b[k] != '>') {
                    if (b[k] == '"' || b[k] == '\'') {
                        strayQuote = strayQuote || !afterEquals;
                        afterEquals = false;
                        k = afterQuoted(k);
                        if (k == notFound) return false;
                    } else {
                        attributes += b[k] == '=';
                        if (!isSpace(b[k])) afterEquals = b[k] == '=';
                        ++k;
                    }
                }
                // Quoted values after "=" are read whole, a ">" in them
                // included, so the tag ends at the first ">" after them. A
                // quote anywhere else stops the parser inside the tag; should
                // the two ends then differ, the file is refused rather than
                // guessed at.
                if (strayQuote && k != close) return true;
                close = k;
                if (close >= end) return false;
                if (attributes > maxAttributes) return true;
                if (b[close - 1] != '/') ++depth;
            }
            i = close + 1;
        }
    }
};

}  // namespace

bool xmlNestingScanRefuses(const std::string& bytes, int maxDepth, int maxAttributes) {
    // The parser reads a C string: nothing after the first NUL byte matters.
    std::size_t end = bytes.find('\0');
    nestingScan scan{bytes, end == notFound ? bytes.size() : end};
    return scan.refused(maxDepth, maxAttributes);
}
