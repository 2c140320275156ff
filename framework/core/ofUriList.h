// Lists of URIs as other programs hand files over (a drop, a paste): the
// text/uri-list form, and the local path a file: URI names.
//
// Plain C++, no window system: the window back end hands the text over and
// the application decides what a URI means to it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

/// The URIs of a text/uri-list, in order: one a line (CR LF, or a lone LF as
/// some programs write), lines beginning with '#' and empty lines left out,
/// spaces around a URI trimmed. At most `maxEntries`; a last line without
/// its line end counts only when `complete` (the text was not cut short).
std::vector<std::string> ofParseUriList(const std::string& text, size_t maxEntries, bool complete = true);

/// The local path of a file: URI ("file:///home/ann/a%20b.png", or with the
/// host "localhost" or this machine's name), percent-escapes decoded; false
/// for any other URI, a file on another host, a bad escape, and a path that
/// would hold a NUL byte or is not absolute.
bool ofFileUriToPath(const std::string& uri, std::string& path);

