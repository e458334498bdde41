#include "Catalogue.h"

#include "PostgresCatalogue.h"
#include "SqliteCatalogue.h"

#include <cstdlib>

namespace {

bool IsPostgresUri(const std::string& location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

// Replaces the text from `from` up to the first of `ends` (or the end) by "***".
void Mask(std::string& text, std::size_t from, const char* ends) {
    const std::size_t end = text.find_first_of(ends, from);
    text.replace(from, end == std::string::npos ? std::string::npos : end - from, "***");
}

} // namespace

// A relative XDG_DATA_HOME is ignored, as the XDG base directories ask.
std::string DefaultCatalogueLocation() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string folder;
    if (data && *data == '/')
        folder = data;
    else if (const char* home = std::getenv("HOME"))
        folder = std::string(home) + "/.local/share";
    return folder + "/catalogrium3/catalogue.sqlite";
}

// postgresql://user:secret@host/db?password=secret: both forms of the password are masked.
std::string LocationForMessages(const std::string& location) {
    if (!IsPostgresUri(location))
        return location;
    std::string text = location;
    const std::size_t authority = text.find("://") + 3;
    const std::size_t at = text.find('@', authority);
    const std::size_t colon = text.find(':', authority);
    if (at != std::string::npos && colon != std::string::npos && colon < at)
        Mask(text, colon + 1, "@");
    for (std::size_t p = text.find("password="); p != std::string::npos;
         p = text.find("password=", p + 1))
        Mask(text, p + 9, "&");
    return text;
}

std::unique_ptr<ICatalogue> OpenCatalogue(const std::string& location) {
    if (IsPostgresUri(location))
        return OpenPostgresCatalogue(location);
    return OpenSqliteCatalogue(location);
}
