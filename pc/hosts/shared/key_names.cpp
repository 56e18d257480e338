#include "pc/hosts/shared/keyscript.h"
#include "pc/hosts/shared/keyscript_detail.h"

namespace pc {

std::string keyName(Key key) {
    for (const NamedKey& named : kNamedKeys)
        if (named.key == key) return std::string("<").append(named.name).append(">");
    if (key.code == 0) {
        // A host never delivers other extended keys; the script syntax has no name for them.
        if (key.scan == 0) return "<CODE:0>";
        return "<SCAN:" + std::to_string(key.scan) + ">";
    }
    if (key.code > 32 && key.code < 127) return std::string(1, static_cast<char>(key.code));
    return "<CODE:" + std::to_string(key.code) + ">";
}

}  // namespace pc
