// Text from outside (a file name, a line a decoder process wrote) made safe
// to print on a terminal: every byte a terminal would act on instead of
// showing it is written as an escape that shows it.
//
// Plain C++; depends on nothing else.
#pragma once
#include <cstddef>
#include <string>

/// `text` with every control byte (below 0x20 and 0x7F, the line feed
/// among them, so that the result is one line), every C1 control (U+0080 to
/// U+009F, which terminals take as escapes too) and every byte that is not
/// part of well-formed UTF-8 written as "\x" and two hex digits ("\x1b" for
/// ESC); printable ASCII and well-formed UTF-8 otherwise stay as they are.
std::string ofPrintable(const std::string& text);

/// The bytes of the character at `at` in `text` when ofPrintable leaves it
/// as it is (1 to 4); 0 when it would escape the byte there.
size_t ofPrintableLength(const std::string& text, size_t at);
