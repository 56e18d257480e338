// Text typed from outside (a paste, text dropped on the window, a line of the text host) in
// the characters the PC's keys type: the usual typographic forms as their plain ones, and
// letters with accents as the letter. The window, the terminal, the text host and the
// browser page share this one table.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// The plain form of a character that no PC key types but a plain one means (’ as ', “ as ",
// – as -, … as ..., a no-break space as a space, É as E); empty when it has none.
std::string_view plainForm(char32_t codePoint);

// UTF-8 text with each such character in its plain form; every other byte as it was.
std::string plainText(std::string_view utf8);

}  // namespace pc
