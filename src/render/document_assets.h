#pragma once
// The files the service's documents read, relative to the working directory
// of the service (scripts/run.sh and the tests provide them): the DejaVu
// fonts under their family names and the company logo.
#include <string_view>

namespace korvel::render {

inline constexpr std::string_view kFontFamily = "dejavu";
inline constexpr std::string_view kFontFile = "fonts/DejaVuSans.ttf";
inline constexpr std::string_view kBoldFontFamily = "dejavu-b";
inline constexpr std::string_view kBoldFontFile = "fonts/DejaVuSans-Bold.ttf";
inline constexpr std::string_view kLogoFile = "./public/Varne-Tekstil-A.s-Logolu.jpeg";

}  // namespace korvel::render
