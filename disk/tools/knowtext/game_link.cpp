// Games in links: the password and the file's bytes in base64url.
#include <span>

#include "disk/tools/knowtext/knowledge_text.h"
#include "game/saved/knowledge_import.h"

namespace disk {

namespace {

// Packs a game into a link's fragment and takes it out again. gameLinkFragment writes the key, the
// password, a dot and the bytes in base64url, and readGameLink undoes these in the same order,
// refusing the link at the first part that is wrong. linkPassword sets the rule for names: a
// caller applies it before writing a link, and readGameLink applies it again to what it reads.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t kLongestPassword = 8;

int sextet(char c) {
    const std::size_t at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Six bits make a character, and bits already written are masked off. The byte 0x41 gives 010000,
// then its last two bits filled up with zeros, 010000 again: "QQ". No = signs are added.
std::string base64url(std::string_view bytes) {
    std::string out;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : bytes) {
        bits = (bits << 8) | static_cast<unsigned char>(c);
        held += 8;
        while (held >= 6) out += kAlphabet[(bits >> (held -= 6)) & 63];
    }
    if (held > 0) out += kAlphabet[(bits << (6 - held)) & 63];
    return out;
}

// False for a character outside the alphabet, or a length no whole bytes give (a link cut
// short mostly is one).
bool unbase64url(std::string_view text, std::string& bytes) {
    bytes.clear();
    // One character left over holds 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return false;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        const int value = sextet(c);
        if (value < 0) return false;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        held += 6;
        if (held >= 8) bytes += static_cast<char>((bits >> (held -= 8)) & 0xFF);
    }
    // "QQ" leaves four zero bits and passes; "QR" would give the same byte but leaves 0001 and is
    // refused, so a run of bytes has just one spelling.
    return (bits & ((1u << held) - 1)) == 0;  // the padding bits of the last character are 0
}

}  // namespace

// Raises a to z to capitals and drops spaces at the end, so "cat " becomes "CAT". An empty result
// means refusal, with the reason in `error`.
std::string linkPassword(std::string_view name, std::string& error) {
    std::string password;
    for (const char c : name) password += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    while (!password.empty() && password.back() == ' ') password.pop_back();
    bool typable = !password.empty() && password.size() <= kLongestPassword;
    for (const char c : password)
        typable = typable && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ');
    if (!typable) {
        error = writtenText(name) +
                " is no password: a password is 1 to 8 letters, digits and "
                "spaces";
        return {};
    }
    // Compared after the change to capitals, so "games" is caught too.
    if (password == "GAMES") {
        error = "GAMES is the built-in game's name, which no saved game may take";
        return {};
    }
    return password;
}

// Expects a password that linkPassword returned: a space is then the only character that needs
// escaping, and no dot can be mistaken for the separator.
std::string gameLinkFragment(std::string_view password, std::string_view bytes) {
    std::string name;
    for (const char c : password) name += c == ' ' ? std::string("%20") : std::string(1, c);
    return std::string(kGameLinkKey) + name + "." + base64url(bytes);
}

bool readGameLink(std::string_view fragment, std::string& password, std::string& bytes,
                  std::string& error) {
    // Cleared first and set only after the last check, so a refused link leaves both empty.
    password.clear();
    bytes.clear();
    if (!fragment.empty() && fragment.front() == '#') fragment.remove_prefix(1);
    const std::string_view key = kGameLinkKey.substr(1);
    if (fragment.substr(0, key.size()) != key) {
        error = "the link carries no game";
        return false;
    }
    fragment.remove_prefix(key.size());
    // The first dot is the separator, since neither a valid password nor the alphabet contains
    // one.
    const std::size_t dot = fragment.find('.');
    if (dot == std::string_view::npos) {
        error = "the link is cut short: it has a name and no game";
        return false;
    }
    std::string name;
    for (std::size_t i = 0; i < dot; ++i) {
        // Only %20 is undone. Any other escape keeps its % sign, which linkPassword then refuses.
        if (fragment.substr(i, 3) == "%20") {
            name += ' ';
            i += 2;
        } else {
            name += fragment[i];
        }
    }
    std::string why;
    const std::string checked = linkPassword(name, why);
    if (checked.empty()) {
        error = "the link's game has a bad name: " + why;
        return false;
    }
    std::string file;
    if (!unbase64url(fragment.substr(dot + 1), file)) {
        error = "the link is cut short or damaged: its game is no run of whole bytes";
        return false;
    }
    const auto span = std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    if (const char* problem = game::gameFileProblem(span)) {
        error = std::string("the link is cut short or holds no game to play: ") + problem;
        return false;
    }
    password = checked;
    bytes = std::move(file);
    return true;
}

}  // namespace disk
