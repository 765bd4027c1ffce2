#pragma once
// Loading of the optional ".env" and "mail.env" files into the environment.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::base {

// Parses name=value lines. Blank lines and lines starting with '#' are
// skipped; an "export " prefix is accepted; a value in single or double
// quotes is taken without them (double quotes understand \n, \" and \\);
// an unquoted value ends at " #".
std::map<std::string, std::string> parse_env_text(std::string_view text);
// parse_env_text of a file's contents; nullopt when the file cannot be read.
std::optional<std::map<std::string, std::string>> parse_env_file(const std::filesystem::path& file);

// Loads ".env" then "mail.env" from dir. A variable already set in the
// environment is never overwritten, so ".env" wins over "mail.env". When
// ".env" is missing or unreadable nothing is loaded (not even "mail.env")
// and false is returned.
bool load_env_files(const std::filesystem::path& dir);

// The value of an environment variable, empty when unset.
std::string env(const char* name);
// A positive integer setting, or fallback when unset or not a positive number.
long env_positive(const char* name, long fallback);

}  // namespace korvel::base
