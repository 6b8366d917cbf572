#pragma once
// The product's identity as the windows show it: the maker's site and the
// slogan.

namespace app {

// The maker's web site (secure scheme and host) and the tutorial page.
inline constexpr char SITE[] = "https://varnel-technologie.ca";
inline constexpr char SITE_UTM[] = "https://varnel-technologie.ca/?utm_source=orlimbe&utm_medium=app";
// The product's one-line slogan.
inline constexpr char SLOGAN[] = "La facturation simple, chez vous";

}  // namespace app
