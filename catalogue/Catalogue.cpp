#include "Catalogue.h"

#include "catalogue/CatalogueMessages.h"
#include "catalogue/PostgresCatalogue.h"
#include "catalogue/SqliteCatalogue.h"
#include "engine/Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* kMask = "***";

// %XX sequences decoded; a malformed one is kept as it is.
std::string PercentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Where a password may stand in a URI, as [begin, end) of its text. The rules are wider than a
// well-formed URI needs, for a malformed one quotes its password in the parser's messages: the
// user's password runs from the first colon after "//" to the last "@"; a parameter whose
// name, decoded, is "password" has its value up to the next "&".
std::vector<std::pair<std::size_t, std::size_t>> PasswordSpans(const std::string& location) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    const std::size_t scheme = location.find("://");
    if (scheme == std::string::npos)
        return spans;
    const std::size_t colon = location.find(':', scheme + 3);
    const std::size_t at = location.rfind('@');
    if (colon != std::string::npos && at != std::string::npos && colon < at)
        spans.emplace_back(colon + 1, at);
    for (std::size_t start = location.find_first_of("?&", scheme); start != std::string::npos;
         start = location.find('&', start + 1)) {
        const std::size_t equals = location.find('=', start);
        const std::size_t end = std::min(location.find('&', start + 1), location.size());
        if (equals < end && PercentDecoded(std::string_view(location).substr(
                                start + 1, equals - start - 1)) == "password")
            spans.emplace_back(equals + 1, end);
    }
    return spans;
}

// The forms in which a message may quote the password `raw`: as written, decoded, and the parts
// on either side of each "@" in it (a parser that stops at the first "@" quotes them apart).
std::vector<std::string> QuotedForms(std::string_view raw) {
    std::vector<std::string> forms{std::string(raw), PercentDecoded(raw)};
    for (std::size_t at = raw.find('@'); at != std::string_view::npos; at = raw.find('@', at + 1)) {
        forms.emplace_back(raw.substr(0, at));
        forms.emplace_back(raw.substr(at + 1));
    }
    return forms;
}

// Said of a location that is no SQLite file but has a scheme, as a mistyped URI has.
std::string SchemeHint(const std::string& location) {
    if (location.find("://") == std::string::npos)
        return {};
    return " A PostgreSQL catalogue is named by a postgresql:// or postgres:// URI.";
}

bool Writable(const std::filesystem::path& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

// How the SQLite file at `path` may be opened for `use`. A file that does not exist is made
// only for an add, in a folder that exists (the default file's folder is made too); a file
// that cannot be written is read as it is, for a look-up.
SqliteAccess SqliteAccessFor(const std::string& path, CatalogueUse use, bool isDefault) {
    const std::string shown = LocationForMessages(path);
    if (path.empty() || path == ":memory:")
        throw CatalogueError("\"" + shown + "\" names no catalogue file.");
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw CatalogueError("The catalogue " + shown + " is not a file; it is left as it is." +
                                 SchemeHint(path));
        const auto folder = std::filesystem::absolute(path).parent_path();
        if (use == CatalogueUse::LookUp && (!Writable(path) || !Writable(folder)))
            return SqliteAccess::Read;
        return use == CatalogueUse::Add ? SqliteAccess::Create : SqliteAccess::Write;
    }
    if (errno != ENOENT)
        throw CatalogueError("The catalogue " + shown + " cannot be used: " + std::strerror(errno) +
                             "." + SchemeHint(path));
    if (use != CatalogueUse::Add)
        throw NoCatalogueError("There is no catalogue at " + shown + "." + SchemeHint(path));
    const auto folder = std::filesystem::absolute(path).parent_path();
    if (!isDefault && !std::filesystem::is_directory(folder))
        throw CatalogueError("The catalogue " + shown + " cannot be made: there is no folder " +
                             LocationForMessages(folder.string()) + "." + SchemeHint(path));
    return SqliteAccess::Create;
}

// C0 and C1 controls, DEL, and the line and paragraph separators.
bool BreaksTheLine(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

} // namespace

std::vector<Medium> SelectedMedia(ICatalogue& catalogue, const std::vector<std::string>& names) {
    std::vector<Medium> media = catalogue.Media();
    if (names.empty())
        return media;
    for (const std::string& name : names)
        if (std::ranges::find(media, name, &Medium::name) == media.end())
            throw CatalogueError("no medium named \"" + name + "\" in the catalogue");
    std::erase_if(media,
                  [&](const Medium& m) { return std::ranges::find(names, m.name) == names.end(); });
    return media;
}

std::string ReplaceQuestion(const std::string& name, const std::vector<std::string>& conflicts) {
    if (conflicts.size() > 1)
        throw TwoMediaError(TwoMediaMessage(name, conflicts.front() == name ? conflicts.back()
                                                                            : conflicts.front()));
    if (conflicts.empty() || conflicts.front() == name)
        return "The catalogue already has \"" + name + "\" (a medium of this name). Replace it?";
    return "The catalogue already has \"" + conflicts.front() +
           "\" (this folder of this volume). Replace it by \"" + name + "\"?";
}

void CheckMediumName(const std::string& name) {
    if (name.empty())
        throw CatalogueError("A medium needs a name.");
    if (name.size() > kMaxMediumNameBytes)
        throw CatalogueError("A medium name is at most " + std::to_string(kMaxMediumNameBytes) +
                             " bytes long; this one has " + std::to_string(name.size()) + ".");
    // Decoding keeps invalid bytes apart, so only valid text comes back the same.
    const std::u32string chars = DecodeLenient(name);
    if (EncodeUtf8(chars) != name)
        throw CatalogueError("A medium name must be valid UTF-8 text.");
    if (std::ranges::any_of(chars, BreaksTheLine))
        throw CatalogueError("A medium name is one line without control characters: \"" +
                             ReplaceControlChars(name) + "\" is not.");
}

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

// postgresql://user:secret@host/db?password=secret: both forms of the password are masked,
// in any location with a scheme, for a mistyped scheme is no reason to show a password.
std::string LocationForMessages(const std::string& location) {
    std::string text = location;
    const auto spans = PasswordSpans(location);
    for (auto span = spans.rbegin(); span != spans.rend(); ++span)
        text.replace(span->first, span->second - span->first, kMask);
    return text;
}

std::string RedactPasswords(std::string text, const std::string& location) {
    std::vector<std::string> secrets;
    for (const auto& [begin, end] : PasswordSpans(location)) {
        const auto forms = QuotedForms(std::string_view(location).substr(begin, end - begin));
        secrets.insert(secrets.end(), forms.begin(), forms.end());
    }
    // Longer secrets first, so that a part of one never leaves the rest of it behind.
    std::ranges::stable_sort(secrets, std::ranges::greater(), &std::string::size);
    secrets.insert(secrets.begin(), location);
    for (const auto& secret : secrets) {
        if (secret.empty())
            continue;
        const std::string mask = secret == location ? LocationForMessages(location) : kMask;
        for (std::size_t p = text.find(secret); p != std::string::npos;
             p = text.find(secret, p + mask.size()))
            text.replace(p, secret.size(), mask);
    }
    return text;
}

bool IsServerLocation(const std::string& location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::unique_ptr<ICatalogue> OpenCatalogue(const std::string& location, CatalogueUse use) {
    if (IsServerLocation(location))
        return OpenPostgresCatalogue(location, use);
    const bool isDefault = location == DefaultCatalogueLocation();
    const SqliteAccess access = SqliteAccessFor(location, use, isDefault);
    if (access == SqliteAccess::Create && isDefault) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(location).parent_path(), ec);
    }
    return OpenSqliteCatalogue(location, access);
}
