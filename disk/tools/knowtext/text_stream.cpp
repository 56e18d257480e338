// The text form from a stream, apart from the rest so that a caller with the text in memory
// (the browser's workshop) links no streams.
#include <iterator>

#include "disk/tools/knowtext/knowledge_text.h"

namespace disk {

bool parseKnowledgeText(std::istream& in, const std::string& source, KnowledgeText& text,
                        std::string& error) {
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parseKnowledgeText(std::string_view(all), source, text, error);
}

}  // namespace disk
