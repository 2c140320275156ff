// The settings store's pre-scan: a small second tokenizer that walks the
// bytes of a settings file before TinyXML parses them, to refuse documents
// that would make the parser recurse too deep or spend quadratic time on
// one element's attributes, and declarations the printer cannot write back.
//
// It mirrors these rules of TinyXML's parser, and must follow them whenever
// the parser changes:
// - the document is a C string: nothing after the first NUL byte is read;
// - comments end at the first "-->", CDATA sections at the first "]]>";
// - end tags and other markup ("<!x", "<?x", a stray "</") end at the first
//   ">"; at the top level a stray end tag is kept as unknown markup;
// - a start tag ends at the first ">" outside its quoted attribute values;
//   a quote opens a value only after "=" (the parser stops with an error at
//   a quote anywhere else);
// - "<?xml" declarations read only version, encoding and standalone with
//   quoted or bare values, and end where that reading ends;
// - read as UTF-8 (after a byte-order mark, or after a first top-level
//   declaration naming UTF-8 or no encoding), a lead byte in text or in a
//   quoted value takes the bytes its sequence announces, whatever they are.
// Wherever the scan cannot be sure where the parser's token ends, it counts
// the level or refuses: it may refuse a file the parser would read safely,
// never the other way.
//
// Depends on TinyXML only for its table of UTF-8 sequence lengths.
#pragma once
#include <string>

/// Whether `bytes` must not reach the parser: they would nest elements more
/// than `maxDepth` levels deep (an empty or unfinished element counts as a
/// level), give one element more than `maxAttributes` attributes, or hold a
/// declaration whose values TinyXML prints back unreadably (anything but
/// letters, digits and "._:-").
bool xmlNestingScanRefuses(const std::string& bytes, int maxDepth, int maxAttributes);
