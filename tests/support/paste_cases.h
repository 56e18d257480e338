// Pasted text and what every host types of it: the typographic forms and accented letters as
// their plain ones, what has no plain form left out.
#pragma once

#include <string_view>

namespace qz_test {

struct PasteCase {
    std::string_view pasted;
    std::string_view typed;
    bool beyondLatin1 = false;  // holds a character that no key script can type
};

inline constexpr PasteCase kPasteCases[] = {
    {"IT\u2019S \u2018ROUND\u2019", "IT'S 'ROUND'"},
    {"\u201CYES\u201D \u201EJA\u201C \u00ABOUI\u00BB", "\"YES\" \"JA\" \"OUI\""},
    {"A\u2013B\u2014C\u2010D\u2212E", "A-B-C-D-E"},
    {"WAIT\u2026", "WAIT..."},
    {"A\u00A0B\u202FC", "A B C"},
    {"CAF\u00C9 caf\u00E9 \u00C0\u00C7\u00D1\u00D6\u00DC\u00FF", "CAFE cafe ACNOUy"},
    {"\u0141\u00D3D\u0179 \u0160KODA \u00C6SOP STRA\u00DFE \u0152UF",
     "LODZ SKODA AESOP STRAssE OEUF"},
    {"5\u20AC \U0001F642 \u00A9\u00D7", "5  ", true},  // no plain form: skipped
};

}  // namespace qz_test
